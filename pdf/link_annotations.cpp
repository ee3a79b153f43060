// Link annotations over the web addresses, e-mail addresses and drive paths of a text line.

#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"

namespace seitenwerk {

namespace {

// A drive path as a PDF file name: "C:\Daten\a.txt" becomes "/C/Daten/a.txt".
std::string FileSpecification(const WideString& link) {
  WideString path = link;
  // With "C:\Daten\a.txt" the colon at index 1 turns into a slash and the backslash at index 2 is
  // erased, which leaves "C/Daten\a.txt" for the loop below.
  if (const auto drive = path.find(u":\\"); drive != WideString::npos) {
    path[drive] = u'/';
    path.erase(drive + 1, 1);
  }
  for (char16_t& c : path)
    if (c == u'\\') c = u'/';
  // A path containing ".." gets no leading slash: "C:\a\..\b" ends as "C/a/../b".
  if (path.find(u'/') != WideString::npos && path.find(u"..") == WideString::npos)
    path.insert(path.begin(), u'/');
  return WideToAnsi(path);
}

}  // namespace

// left, top and bottom go into /Rect unscaled, so they must be in points already; only PrefixWidth
// results are multiplied. The references collect in FAnnots, which GetPageEntries turns into the
// page's /Annots, so calls belong between the start and end of a page.
void TkvCustomPDFEngine::AddLinkAnnotations(const WideString& Text, const std::function<double(std::size_t)>& PrefixWidth,
                                            double left, double top, double bottom) {
  const double m = FPixelToPointMultiplier;
  auto widthOf = [&](std::size_t count) { return count == 0 ? 0.0 : m * PrefixWidth(count); };
  int position = 0;
  for (;;) {
    const WideString link = FindHyperlink(Text, position);
    if (link.empty()) break;
    // Allocated before the action is built, because its strings are encrypted for this object
    // number.
    const TPdfObjRef objNo = GetNewObjNo();
    FAnnots += ' ';
    FAnnots += FormatObjRef(objNo);
    const auto start = static_cast<std::size_t>(position);
    const double linkLeft = left + widthOf(start);
    // Both edges are prefix widths: a 5-character link at index 4 spans from the width of 4
    // characters to that of 9.
    const double linkRight = left + widthOf(start + link.size());

    std::string action;
    if (link.find(u'@') != WideString::npos) {
      action = "/S/URI /URI<" + HexOfBytes(EncryptString("mailto:" + WideToUtf8(link), objNo)) + ">" + "\r\n";
    } else if (link.find(u":\\") != WideString::npos) {
      const std::string path = FileSpecification(link);
      // An encrypted string is binary: a hexadecimal string keeps every byte.
      action = "/Type /Action/S /Launch/F ";
      if (FPDFEncrypt)
        action.append("<").append(HexOfBytes(EncryptString(path, objNo))).append(">");
      else
        action.append("(").append(EscapeLiteralString(path)).append(")");
      action += " /NewWindow true";
    } else {
      action = "/S/URI /URI<" + HexOfBytes(EncryptString(WideToUtf8(link), objNo)) + ">" + "\r\n";
    }
    WriteObject("/Type/Annot/Border []/H/I/Subtype/Link/F 0/C [11 00 01]/Rect [" + FormatNumber(linkLeft) + " " +
                    FormatNumber(top) + " " + FormatNumber(linkRight) + " " + FormatNumber(bottom) + "]" + "\r\n" +
                    "/A" + "\r\n" + "<<" + "\r\n" + action + ">>",
                objNo, true);
    // Steps past the link, so the next search cannot find it again and the loop ends.
    position += static_cast<int>(link.size());
  }
}

}  // namespace seitenwerk
