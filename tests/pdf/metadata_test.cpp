/*
 * Checks the XMP packet and the JavaScript document events that the engine writes into a PDF, both
 * as exact bytes and as pdfinfo, mutool and qpdf read them back. Most tests write a small document
 * through WriteDocument, whose setup runs before the document opens and whose fill runs while it
 * is open. That order matters, because entries and scripts set earlier do not survive BeginDoc.
 * AddMetadataAndActions and kPacket belong together as input and expected output. The last test
 * builds packets directly, without a document.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdf/XmpMetadata.h"
#include "tests/pdf/image_documents.h"

namespace seitenwerk {

namespace {

using image_test::Count;
using image_test::ImagePdfEngine;
using image_test::WritePdf;
using testing_support::RunProgram;

std::unique_ptr<TkvPDFCustomDocInfo> Entry(TkvCustomDocInfoSchema schema, const WideString& name,
                                           const WideString& value) {
  auto entry = std::make_unique<TkvPDFCustomDocInfo>();
  entry->SetSchema(schema);
  entry->SetName(name);
  entry->SetValue(value);
  return entry;
}

// One empty 80 × 60 px page, uncompressed; metadata and actions added by fill.
image_test::Document WriteDocument(const testing_support::TempDir& dir, const std::string& name,
                                   const std::function<void(ImagePdfEngine&)>& fill,
                                   const std::function<void(ImagePdfEngine&)>& setup = {}) {
  return WritePdf(
      dir, name,
      [&](ImagePdfEngine& e) {
        e.PicturePage(80, 60);
        e.Compression().SetEnabled(false);
        // Runs after the defaults, so a test can override the page or the compression as well as
        // add settings such as encryption.
        if (setup) setup(e);
      },
      fill);
}

// The whole text of object objNo, from its header to its "endobj" line.
std::string WholeObject(const std::string& file, int objNo) {
  // The leading line break keeps a search for object 1 from matching the tail of "11 0 obj"; it is
  // left out of the returned text.
  const std::string header = "\n" + std::to_string(objNo) + " 0 obj\r\n";
  const std::size_t start = file.find(header);
  // A missing object yields a readable text instead of an exception, so the caller's comparison
  // fails and shows which number was absent.
  if (start == std::string::npos) return "<no object " + std::to_string(objNo) + ">";
  const std::size_t end = file.find("endobj\r\n", start);
  // The 8 is the length of "endobj" with its CR LF. With start 100 and end 150 the text begins at
  // 101 and is 57 characters long, up to and including the line end at 157.
  return file.substr(start + 1, end + 8 - start - 1);
}

std::string ReadText(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A failing program is recorded but does not stop the test; its output is still returned for the
// caller to compare.
std::string ClientOutput(const std::vector<std::string>& argv) {
  const auto result = RunProgram(argv);
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
  return result.Output;
}

// The packet expected for the two entries of AddMetadataAndActions, in the order they are added,
// with one rdf:Description for each. Markup characters are escaped and text beyond ASCII is UTF-8:
// U+00E4 becomes C3 A4, U+2713 becomes E2 9C 93.
const std::string kPacket =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\r\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\r\n"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'\r\n"
    "xmlns:iX='http://ns.adobe.com/iX/1.0/'>\r\n"
    "\r\n"
    "<rdf:Description about=''\r\n"
    "xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\r\n"
    "<pdf:Keywords>Bilder &amp; &lt;PDF&gt;</pdf:Keywords>\r\n"
    "</rdf:Description>\r\n"
    "\r\n"
    "<rdf:Description about=''\r\n"
    "xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\r\n"
    "<xmp:CreatorTool>Seitenwerk \xC3\xA4\xE2\x9C\x93</xmp:CreatorTool>\r\n"
    "</rdf:Description>\r\n"
    "\r\n"
    "</rdf:RDF>\r\n"
    "</x:xmpmeta>\r\n"
    "<?xpacket end='w'?>";

// Shared by the byte-for-byte and the encryption test. A changed entry needs a matching change in
// kPacket, a changed script one in the hex strings those tests expect.
void AddMetadataAndActions(ImagePdfEngine& e) {
  e.AddCustomDocInfo(Entry(TkvCustomDocInfoSchema::schAdobePDF, u"Keywords", u"Bilder & <PDF>"));
  e.AddCustomDocInfo(Entry(TkvCustomDocInfoSchema::schBasic, u"CreatorTool", u"Seitenwerk \u00E4\u2713"));
  e.DocEventJSAction().SetBeforeClose(u"c();");
  e.DocEventJSAction().SetAfterSave(u"s();");
  e.DocEventJSAction().SetBeforePrint(u"app.alert('p');");
}

TEST(DocumentMetadata, StreamActionsAndCatalogByteForByte) {
  testing_support::TempDir dir;
  const auto doc = WriteDocument(dir, "meta", AddMetadataAndActions);
  // The page is objects 6–8; the metadata stream and the actions come before the catalog.
  EXPECT_EQ(WholeObject(doc.Bytes, 9), "9 0 obj\r\n<<\r\n/Type /Metadata\r\n/Subtype /XML\r\n/Length " +
                                           std::to_string(kPacket.size()) + "\r\n>>\r\nstream\r\n" + kPacket +
                                           "\r\nendstream\r\nendobj\r\n");
  // The keys come out as /WP, /DS, /WC although the scripts were set in the opposite order, close
  // first. An ASCII script is stored as the hex of its characters, so c(); becomes 63 28 29 3B.
  EXPECT_EQ(WholeObject(doc.Bytes, 10),
            "10 0 obj\r\n<<\r\n"
            "/WP << /S /JavaScript/JS <6170702E616C65727428277027293B> >>\r\n"
            "/DS << /S /JavaScript/JS <7328293B> >>\r\n"
            "/WC << /S /JavaScript/JS <6328293B> >>\r\n"
            ">>\r\nendobj\r\n");
  EXPECT_EQ(WholeObject(doc.Bytes, 1),
            "1 0 obj\r\n<<\r\n/Type/Catalog/Pages 2 0 R/PageMode/UseNone/PageLayout/OneColumn/ViewerPreferences << >>"
            " /Metadata 9 0 R /AA 10 0 R\r\n>>\r\nendobj\r\n");
  // The catalog has number 1 but stands behind object 10 in the file, so object numbers say
  // nothing about position.
  EXPECT_LT(doc.Bytes.find("\n10 0 obj"), doc.Bytes.find("\n1 0 obj"));

  // Readers find the packet through the catalog, and the scripts under the catalog's /AA.
  EXPECT_EQ(ClientOutput({"pdfinfo", "-meta", doc.Path}), kPacket + "\n");
  // mutool prints the script as a literal PDF string, which is why its parentheses come back
  // escaped.
  EXPECT_EQ(ClientOutput({"mutool", "show", doc.Path, "trailer/Root/AA/WP/JS"}), "(app.alert\\('p'\\);)\n");
  EXPECT_EQ(ClientOutput({"mutool", "show", doc.Path, "trailer/Root/AA/WC/S"}), "/JavaScript\n");
}

TEST(DocumentMetadata, EveryScriptKeyAndNonAsciiScript) {
  // Each event alone gives one line with its own key; a script beyond ASCII is kept whole.
  const std::pair<void (TkvDocEventJSAction::*)(const WideString&), std::string> events[] = {
      {&TkvDocEventJSAction::SetBeforePrint, "/WP"}, {&TkvDocEventJSAction::SetAfterPrint, "/DP"},
      {&TkvDocEventJSAction::SetBeforeSave, "/WS"},  {&TkvDocEventJSAction::SetAfterSave, "/DS"},
      {&TkvDocEventJSAction::SetBeforeClose, "/WC"},
  };
  for (const auto& [setter, key] : events) {
    SCOPED_TRACE(key);
    testing_support::TempDir dir;
    // The init capture makes a real variable of the structured binding, which a lambda cannot
    // capture by name before C++20.
    const auto doc = WriteDocument(dir, "js", [setter = setter](ImagePdfEngine& e) {
      (e.DocEventJSAction().*setter)(u"app.alert('\u00C4\u20AC');");
    });
    // One character beyond ASCII switches the whole script to big-endian UTF-16 behind the mark
    // FEFF: U+00C4 becomes 00C4, U+20AC becomes 20AC, and even the letter a takes four digits,
    // 0061. Without metadata the actions take number 9 instead of 10.
    EXPECT_EQ(WholeObject(doc.Bytes, 9),
              "9 0 obj\r\n<<\r\n" + key +
                  " << /S /JavaScript/JS <FEFF006100700070002E0061006C00650072007400280027" "00C420AC0027" "0029003B> >>"
                  "\r\n>>\r\nendobj\r\n");
    EXPECT_EQ(Count(doc.Bytes, "/JavaScript"), 1);
    EXPECT_NE(doc.Bytes.find(" /AA 9 0 R\r\n"), std::string::npos);
    EXPECT_EQ(Count(doc.Bytes, "/Metadata"), 0);
  }
}

TEST(DocumentMetadata, OnlyWhileTheDocumentIsOpen) {
  ImagePdfEngine engine;
  engine.PicturePage(80, 60);
  engine.Compression().SetEnabled(false);
  testing_support::TempDir dir;
  // Before the document: the entry is dropped and the script cleared when it starts.
  engine.AddCustomDocInfo(Entry(TkvCustomDocInfoSchema::schDublinCore, u"title", u"vorher"));
  engine.DocEventJSAction().SetBeforeClose(u"vorher();");
  engine.SetFileName(dir.File("first"));
  engine.BeginDoc();
  // Asked right after BeginDoc, so it is the start of the document that must clear the script, not
  // its end.
  EXPECT_EQ(engine.DocEventJSAction().BeforeClose(), u"");
  engine.EndDoc();
  const std::string first = ReadText(dir.File("first.pdf"));

  // Set during a document, they belong to that document only.
  engine.SetFileName(dir.File("second"));
  engine.BeginDoc();
  engine.AddCustomDocInfo(Entry(TkvCustomDocInfoSchema::schDublinCore, u"title", u"zweites"));
  engine.DocEventJSAction().SetBeforeClose(u"zweites();");
  engine.EndDoc();
  engine.SetFileName(dir.File("third"));
  engine.BeginDoc();
  engine.EndDoc();

  for (const char* name : {"first.pdf", "second.pdf", "third.pdf"}) EXPECT_TRUE(testing_support::QpdfCheck(dir.File(name)));
  const std::string second = ReadText(dir.File("second.pdf"));
  const std::string third = ReadText(dir.File("third.pdf"));
  // The second file is left out because it must contain both. Scripts are stored as hex, so the
  // search for the plain word catches a leftover title, while a leftover script would show as /AA.
  for (const std::string* file : {&first, &third}) {
    EXPECT_EQ(Count(*file, "/Metadata"), 0);
    EXPECT_EQ(Count(*file, "/AA"), 0);
    EXPECT_EQ(Count(*file, "vorher"), 0);
  }
  EXPECT_NE(second.find("<dc:title>zweites</dc:title>"), std::string::npos);
  // The numbers are the same as in a fresh engine's first document, so numbering must start over
  // with each document.
  EXPECT_NE(second.find("/Metadata 9 0 R /AA 10 0 R"), std::string::npos);
}

// An encrypted document with outlines, metadata and actions decrypts to the same texts as the
// same document written without encryption.
TEST(DocumentMetadata, EncryptedDocumentDecryptsToTheSameTexts) {
  testing_support::TempDir dir;
  // One fill for both documents, so that they differ in nothing but the encryption set up below.
  const auto fill = [](ImagePdfEngine& e) {
    AddMetadataAndActions(e);
    e.AddTOCItem(u"Kapitel \u00DC", -1, 1, 10);
    e.AddTOCItem(u"Verweis", 0, std::string("https://example.org/"));
  };
  const std::string password = "geheim";
  const auto plain = WriteDocument(dir, "plain", fill);
  const auto encrypted = WriteDocument(dir, "encrypted", fill, [&](ImagePdfEngine& e) {
    e.Encryption().SetEnabled(true);
    // Without a user password the file opens without one, and is still encrypted.
    e.Encryption().SetOwnerPassword(password);
  });
  EXPECT_TRUE(testing_support::QpdfCheck(encrypted.Path, password));
  // Nothing readable is left in the encrypted file.
  EXPECT_EQ(Count(encrypted.Bytes, "xpacket"), 0);
  // The hex strings here are the print script, the link address and, in UTF-16, the first letters
  // of the outline title. If those inputs change, these must follow, or the searches find nothing
  // whether the file is encrypted or not.
  EXPECT_EQ(Count(encrypted.Bytes, "6170702E616C65727428277027293B"), 0);
  EXPECT_EQ(Count(encrypted.Bytes, "68747470733A2F2F6578616D706C652E6F72672F"), 0);
  EXPECT_EQ(Count(encrypted.Bytes, "FEFF004B006100700069"), 0);

  const std::string decrypted = dir.File("decrypted.pdf");
  // Called for its exit code as much as for the file it writes: qpdf returns 3 for mere warnings,
  // so those fail the test too.
  ClientOutput({"qpdf", "--decrypt", "--password=" + password, encrypted.Path, decrypted});
  EXPECT_EQ(ClientOutput({"pdfinfo", "-meta", decrypted}), kPacket + "\n");
  // Reads the encrypted file directly as well, so the packet is checked without relying on qpdf's
  // decryption.
  EXPECT_EQ(ClientOutput({"pdfinfo", "-meta", "-opw", password, encrypted.Path}), kPacket + "\n");
  for (const std::string key : {"trailer/Root/AA/WP/JS", "trailer/Root/AA/DS/JS", "trailer/Root/AA/WC/JS"})
    EXPECT_EQ(ClientOutput({"mutool", "show", decrypted, key}), ClientOutput({"mutool", "show", plain.Path, key})) << key;
  const std::string outline = ClientOutput({"mutool", "show", decrypted, "outline"});
  EXPECT_EQ(outline, ClientOutput({"mutool", "show", plain.Path, "outline"}));
  // Two empty outlines would also be equal, so the title, here with its umlaut as UTF-8, and the
  // link are looked for by themselves.
  EXPECT_NE(outline.find("\"Kapitel \xC3\x9C\""), std::string::npos) << outline;
  EXPECT_NE(outline.find("https://example.org/"), std::string::npos) << outline;
}

TEST(DocumentMetadata, SchemaPrefixesAndNamespaces) {
  const std::tuple<TkvCustomDocInfoSchema, std::string, std::string> schemas[] = {
      {TkvCustomDocInfoSchema::schAdobePDF, "pdf", "http://ns.adobe.com/pdf/1.3/"},
      {TkvCustomDocInfoSchema::schBasic, "xmp", "http://ns.adobe.com/xap/1.0/"},
      {TkvCustomDocInfoSchema::schDublinCore, "dc", "http://purl.org/dc/elements/1.1/"},
      {TkvCustomDocInfoSchema::schJobTicket, "xmpBJ", "http://ns.adobe.com/xap/1.0/bj/"},
      {TkvCustomDocInfoSchema::schRightsManagement, "xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
      {TkvCustomDocInfoSchema::schPagedText, "xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/"},
  };
  for (const auto& [schema, prefix, uri] : schemas) {
    std::vector<std::unique_ptr<TkvPDFCustomDocInfo>> entries;
    entries.push_back(Entry(schema, u"N", u"v"));
    const std::string packet = XmpPacket(entries);
    // The prefix has to agree in three places: the namespace declaration, the opening tag and the
    // closing tag. For Dublin Core the entry reads <dc:N>v</dc:N> under xmlns:dc.
    EXPECT_NE(packet.find("<rdf:Description about=''\r\nxmlns:" + prefix + "='" + uri + "'>\r\n<" + prefix +
                          ":N>v</" + prefix + ":N>\r\n</rdf:Description>\r\n"),
              std::string::npos)
        << packet;
  }
}

}  // namespace

}  // namespace seitenwerk
