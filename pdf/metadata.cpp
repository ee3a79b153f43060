// Custom document metadata as an XMP packet in a metadata stream that the catalog refers to.

#include "pdf/XmpMetadata.h"
#include "pdf/kvExPDFEng.h"

namespace seitenwerk {

const char* XmpSchemaPrefix(TkvCustomDocInfoSchema schema) {
  switch (schema) {
    case TkvCustomDocInfoSchema::schAdobePDF: return "pdf";
    case TkvCustomDocInfoSchema::schBasic: return "xmp";
    case TkvCustomDocInfoSchema::schDublinCore: return "dc";
    case TkvCustomDocInfoSchema::schJobTicket: return "xmpBJ";
    case TkvCustomDocInfoSchema::schRightsManagement: return "xmpRights";
    case TkvCustomDocInfoSchema::schPagedText: return "xmpTPg";
  }
  return "pdf";
}

const char* XmpSchemaNamespace(TkvCustomDocInfoSchema schema) {
  switch (schema) {
    case TkvCustomDocInfoSchema::schAdobePDF: return "http://ns.adobe.com/pdf/1.3/";
    case TkvCustomDocInfoSchema::schBasic: return "http://ns.adobe.com/xap/1.0/";
    case TkvCustomDocInfoSchema::schDublinCore: return "http://purl.org/dc/elements/1.1/";
    case TkvCustomDocInfoSchema::schJobTicket: return "http://ns.adobe.com/xap/1.0/bj/";
    case TkvCustomDocInfoSchema::schRightsManagement: return "http://ns.adobe.com/xap/1.0/rights/";
    case TkvCustomDocInfoSchema::schPagedText: return "http://ns.adobe.com/xap/1.0/t/pg/";
  }
  return "http://ns.adobe.com/pdf/1.3/";
}

namespace {

// A value as XML character data: markup characters become references, so that any text keeps
// the packet well-formed.
std::string EscapedXml(const WideString& text) {
  std::string result;
  for (const char c : WideToUtf8(text)) {
    switch (c) {
      case '&': result += "&amp;"; break;
      case '<': result += "&lt;"; break;
      case '>': result += "&gt;"; break;
      default: result += c;
    }
  }
  return result;
}

}  // namespace

std::string XmpPacket(const std::vector<std::unique_ptr<TkvPDFCustomDocInfo>>& entries) {
  std::string packet =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\r\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\r\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'\r\n"
      "xmlns:iX='http://ns.adobe.com/iX/1.0/'>\r\n"
      "\r\n";
  for (const auto& entry : entries) {
    const std::string prefix = XmpSchemaPrefix(entry->Schema());
    const std::string element = prefix + ":" + WideToUtf8(entry->Name());
    packet += "<rdf:Description about=''\r\n";
    packet += "xmlns:" + prefix + "='" + XmpSchemaNamespace(entry->Schema()) + "'>\r\n";
    packet += "<" + element + ">" + EscapedXml(entry->Value()) + "</" + element + ">";
    packet += "\r\n</rdf:Description>\r\n\r\n";
  }
  packet += "</rdf:RDF>\r\n</x:xmpmeta>\r\n<?xpacket end='w'?>";
  return packet;
}

void TkvExPDFEngine::AddCustomDocInfo(std::unique_ptr<TkvPDFCustomDocInfo> ACustomDocInfo) {
  if (ACustomDocInfo && IsDocumentStarted()) FCstDocInfoList.push_back(std::move(ACustomDocInfo));
}

void TkvExPDFEngine::WriteMetadataStream() {
  // Stored as it is, so that tools that scan for XMP find the packet; readers decrypt every
  // stream of an encrypted file, this one included.
  const std::string packet = XmpPacket(FCstDocInfoList);
  WriteStreamObject(FCstDocInfo, PdfBytes(packet), TPdfStreamOptions::Stored(), [](const TPdfStreamLength& length) {
    TPdfDictionary dictionary;
    dictionary.Add("/Type ", "/Metadata").EndLine().Add("/Subtype ", "/XML").EndLine();
    return std::move(dictionary.Add("/Length ", length.Value()).EndLine()).Text();
  });
}

}  // namespace seitenwerk
