#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "pdf/PdfFormatting.h"
#include "pdf/kvPDFEng.h"
#include "platform/base/Clock.h"
#include "platform/base/Unicode.h"
#include "security/Md5.h"
#include "security/PdfDocEncoding.h"
#include "tests/pdf/image_documents.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using testing_support::CommandResult;
using testing_support::RunProgram;
using Level = TkvPDFEncryptionLevel;
using Perm = TkvUserPermissionsType;

const std::string kDate = "D:20261222041500+01'00'";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The file as qpdf rewrites it decrypted, uncompressed and in a fixed object order, without its
// /ID line (qpdf keeps an existing identifier and makes one up for a file without).
std::string Normalised(const std::string& path, const std::string& password, const std::string& out) {
  std::vector<std::string> argv = {"qpdf", "--qdf", "--object-streams=disable", "--static-id", "--decrypt"};
  if (!password.empty()) argv.push_back("--password=" + password);
  argv.insert(argv.end(), {path, out});
  const CommandResult r = RunProgram(argv);
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  return std::regex_replace(ReadFile(out), std::regex("\n *\\/ID \\[<[0-9a-f]+><[0-9a-f]+>\\]"), "");
}

class EncryptedDocumentTest : public ::testing::Test {
protected:
  void SetUp() override { SetFixedClock(TLocalTime{2026, 12, 22, 4, 15, 0, 60}); }
  void TearDown() override { SetFixedClock(std::nullopt); }

  // Two compressed pages and a title. Page 1: a solid rectangle, a picture as JPEG, as deflated
  // samples and as fax data; page 2: a hatched ellipse (a pattern stream) and a thumbnail. Both
  // pages have a background picture (a pattern with an image). `name` is the file's name in the
  // test's folder, without extension.
  std::string Write(const std::string& name, const std::function<void(TkvPDFEngine&)>& setUp) {
    const TBitmap picture = image_test::Gradient(24, 16);
    const TBitmap background = image_test::Gradient(10, 6);
    TkvPDFEngine engine;
    engine.Preferences().SetShowSetupDialog(false);
    engine.Preferences().SetOpenAfterCreate(false);
    engine.SetMeasurementUnit(TkvUnitType::muPixels);
    engine.Page().SetPaperSize(TkvPaperSize::Custom);
    engine.Page().SetWidth(200);
    engine.Page().SetHeight(120);
    engine.DocInfo().SetTitle(u"Geheimer Bericht");
    engine.SetBackgroundImage(&background);
    engine.SetBackgroundImageDisplayType(TkvBackgroundDisplayType::dtBottomRight);
    setUp(engine);
    engine.SetFileName(FDir.File(name + ".pdf"));
    engine.BeginDoc();
    engine.Brush().SetColor(0x0000FF);
    engine.Rectangle(10, 10, 90, 60, true);
    engine.DrawImage(100, 10, picture);
    engine.ImageSettings().SetOutputImageFormat(TkvOutputImageFormat::ifBMP);
    engine.DrawImage(130, 10, picture);
    engine.ImageSettings().SetOutputImageFormat(TkvOutputImageFormat::ifCCITT4);
    engine.DrawImage(160, 10, picture);
    engine.NewPage();
    engine.AddThumbnailImage(picture, 2);
    engine.Brush().SetStyle(TBrushStyle::bsCross);
    engine.Brush().SetColor(0x00FF00);
    engine.Ellipse(20, 20, 180, 100, true);
    engine.EndDoc();
    return FDir.File(name + ".pdf");
  }

  testing_support::TempDir FDir;
};

struct Case {
  std::string Name;
  Level L;
  std::string Owner, User;
  TkvUserPermissions Permissions;
  std::int32_t P;
  std::string PdfInfoFlags;
  std::vector<std::string> QpdfPermissionLines;
};

const Case kCases[] = {
    {"r3_print_only", Level::el128bit, "owner", "user", {Perm::AllowPrint, Perm::AllowHighResPrint}, -1852,
     "print:yes copy:no change:no addNotes:no",
     {"print high resolution: allowed", "extract for any purpose: not allowed", "modify other: not allowed",
      "modify forms: not allowed"}},
    {"r2_no_print", Level::el40bit, "owner", "", {Perm::AllowCopy, Perm::AllowModify, Perm::AllowAnnotation}, -8,
     "print:no copy:yes change:yes addNotes:yes",
     {"print low resolution: not allowed", "extract for any purpose: allowed", "modify annotations: allowed"}},
    {"r3_defaults", Level::el128bit, "", "", AllUserPermissions(), -4, "print:yes copy:yes change:yes addNotes:yes",
     {"print high resolution: allowed", "modify document assembly: allowed", "extract for accessibility: allowed"}},
    {"r3_user_only", Level::el128bit, "", "geheim", {Perm::AllowCopy, Perm::AllowAccessibility, Perm::AllowFormFill},
     -3120, "print:no copy:yes change:no addNotes:no",
     {"print low resolution: not allowed", "extract for accessibility: allowed", "modify forms: allowed",
      "modify document assembly: not allowed"}},
};

TkvPDFEncryptionSettings SettingsOf(const Case& c) {
  TkvPDFEncryptionSettings s;
  s.SetEnabled(true);
  s.SetLevel(c.L);
  s.SetOwnerPassword(c.Owner);
  s.SetUserPassword(c.User);
  s.SetUserPermissions(c.Permissions);
  return s;
}

TEST_F(EncryptedDocumentTest, UnencryptedDocumentHasNoIdentifierOrEncryption) {
  const std::string file = ReadFile(Write("plain", [](TkvPDFEngine&) {}));
  EXPECT_FALSE(Contains(file, "/ID"));
  EXPECT_FALSE(Contains(file, "/Encrypt"));
  EXPECT_FALSE(Contains(file, "/Filter/Standard"));
  // The date string appears in plain text.
  EXPECT_TRUE(Contains(file, "/CreationDate <" + HexOfBytes(kDate) + ">"));
}

TEST_F(EncryptedDocumentTest, EncryptionDictionaryAndTrailer) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Write(c.Name, [&](TkvPDFEngine& e) { e.SetEncryption(SettingsOf(c)); });
    const std::string file = ReadFile(path);

    // The identifier is the digest of the file name with its extension but no dot, then the date.
    const TMd5Digest digest = Md5(FDir.File(c.Name) + "pdf" + kDate);
    const std::string id = HexOfBytes(std::string(digest.begin(), digest.end()));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(file, m, std::regex("/ID \\[<([0-9A-F]{32})><([0-9A-F]{32})>\\]/Encrypt ([0-9]+) 0 R\r\n>>\r\n")));
    EXPECT_EQ(m[1].str(), id);
    EXPECT_EQ(m[2].str(), id);

    // The dictionary carries the keys of a handler built from the same inputs.
    const TkvPDFEncryption handler(FDir.File(c.Name) + "pdf", kDate, SettingsOf(c));
    const std::string expected =
        "\r\n" + m[3].str() + " 0 obj\r\n<<\r\n" + (c.L == Level::el128bit ? "/V 2/R 3" : "/V 1/R 2") + "/P " +
        std::to_string(c.P) + (c.L == Level::el128bit ? "/Length 128" : "") + "/Filter/Standard/O <" +
        HexOfBytes(handler.OwnerKey()) + ">/U <" + HexOfBytes(handler.UserKey()) + ">\r\n>>\r\nendobj\r\n";
    EXPECT_TRUE(Contains(file, expected)) << expected;

    // Strings are encrypted for their object: the date of the information dictionary (object 3).
    std::string date(kDate.size(), '\0');
    handler.EncryptBuffer(kDate.data(), date.data(), kDate.size(), 3, 0);
    EXPECT_TRUE(Contains(file, "/CreationDate <" + HexOfBytes(date) + ">/ModDate <" + HexOfBytes(date) + ">"));
    EXPECT_TRUE(testing_support::QpdfCheck(path, c.User.empty() ? c.Owner : c.User));
  }
}

// The file name enters the identifier in the ANSI code page, not in UTF-8.
TEST_F(EncryptedDocumentTest, IdentifierUsesTheAnsiBytesOfTheFileName) {
  const std::string path = Write("Pr\xC3\xBC" "fung", [&](TkvPDFEngine& e) { e.SetEncryption(SettingsOf(kCases[0])); });
  const std::string ansi = WideToAnsi(Utf8ToWide(FDir.File("Pr\xC3\xBC" "fung") + "pdf"));
  ASSERT_TRUE(Contains(ansi, "Pr\xFC" "fung"));
  const TMd5Digest digest = Md5(ansi + kDate);
  const std::string id = HexOfBytes(std::string(digest.begin(), digest.end()));
  EXPECT_TRUE(Contains(ReadFile(path), "/ID [<" + id + "><" + id + ">]"));
  EXPECT_TRUE(testing_support::QpdfCheck(path, "user"));
}

// The clients decrypt what was written: with the user and the owner password the document's
// objects and streams equal those of the same document written without encryption, it renders
// the same, and the clients report the level and permissions that were set.
TEST_F(EncryptedDocumentTest, RealClientsOpenWithEitherPassword) {
  const std::string plain = Write("plain", [](TkvPDFEngine&) {});
  const std::string plainText = Normalised(plain, "", FDir.File("plain.qdf"));
  // What the comparison below covers: the title as UTF-16BE, images of every kind, the thumbnail,
  // the hatch and background patterns.
  for (const std::string& part :
       {std::string("/Title <feff00470065006800650069006d0065007200200042006500720069006300680074>"),
        std::string("/DCTDecode"), std::string("/CCITTFaxDecode"), std::string("/Thumb "),
        std::string("/Name /Img0"), std::string("/PatternType 1")})
    ASSERT_TRUE(Contains(plainText, part)) << part;
  EXPECT_EQ(image_test::Count(plainText, "/Subtype /Image"), 4);
  const testing_support::RenderedPage plainPages[] = {testing_support::RenderWithMutool(plain, 1),
                                                      testing_support::RenderWithMutool(plain, 2)};

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Write(c.Name, [&](TkvPDFEngine& e) { e.SetEncryption(SettingsOf(c)); });
    const std::string owner = c.Owner.empty() ? c.User : c.Owner;
    const TkvPDFEncryption handler(FDir.File(c.Name) + "pdf", kDate, SettingsOf(c));

    for (const std::string& password : {c.User, owner}) {
      EXPECT_TRUE(testing_support::QpdfCheck(path, password));
      EXPECT_EQ(Normalised(path, password, FDir.File(c.Name + ".qdf")), plainText);
      for (int page = 1; page <= 2; ++page) {
        const testing_support::RenderedPage rendered = testing_support::RenderWithMutool(path, page, 96, password);
        EXPECT_EQ(rendered.Width, plainPages[page - 1].Width);
        EXPECT_EQ(rendered.Height, plainPages[page - 1].Height);
        EXPECT_TRUE(rendered.Rgb == plainPages[page - 1].Rgb) << "page " << page;
      }
    }

    // With the owner password qpdf recovers the user password from O and reports the file key.
    std::vector<std::string> argv = {"qpdf", "--show-encryption", "--show-encryption-key", path};
    if (!owner.empty()) argv.push_back("--password=" + owner);
    const CommandResult shown = RunProgram(argv);
    EXPECT_EQ(shown.ExitCode, 0) << shown.Output;
    const int keyLength = EncryptionKeyLength(c.L);
    std::string key = HexOfBytes(handler.FileKey().substr(0, static_cast<std::size_t>(keyLength)));
    for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::string& line :
         {std::string(c.L == Level::el128bit ? "R = 3" : "R = 2"), "P = " + std::to_string(c.P),
          "User password = " + c.User + "\n", "Encryption key = " + key + "\n",
          std::string("Supplied password is owner password")})
      EXPECT_TRUE(Contains(shown.Output, line)) << line << " in\n" << shown.Output;
    for (const std::string& line : c.QpdfPermissionLines)
      EXPECT_TRUE(Contains(shown.Output, line + "\n")) << line << " in\n" << shown.Output;

    std::vector<std::string> info = {"pdfinfo"};
    if (!c.User.empty()) info.insert(info.end(), {"-upw", c.User});
    info.push_back(path);
    const CommandResult pdfinfo = RunProgram(info);
    EXPECT_EQ(pdfinfo.ExitCode, 0) << pdfinfo.Output;
    EXPECT_TRUE(Contains(pdfinfo.Output, "Encrypted:       yes (" + c.PdfInfoFlags + " algorithm:RC4)"))
        << pdfinfo.Output;
    EXPECT_TRUE(Contains(pdfinfo.Output, "Title:           Geheimer Bericht")) << pdfinfo.Output;
  }
}

TEST_F(EncryptedDocumentTest, ClientsRefuseAWrongOrMissingUserPassword) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Write(c.Name, [&](TkvPDFEngine& e) { e.SetEncryption(SettingsOf(c)); });
    if (c.User.empty()) {
      // An empty user password opens the document without asking.
      EXPECT_TRUE(testing_support::QpdfCheck(path));
      EXPECT_EQ(testing_support::RenderWithMutool(path, 1).Width, 200);
      EXPECT_TRUE(Contains(testing_support::PdfInfo(path), "Encrypted:       yes"));
      continue;
    }
    const std::string out = FDir.File(c.Name + ".ppm");
    for (const std::string& password : {std::string("wrong"), std::string(), c.User + "x"}) {
      std::vector<std::string> q = {"qpdf", "--check", path};
      std::vector<std::string> mu = {"mutool", "draw", "-q", "-o", out};
      std::vector<std::string> pi = {"pdfinfo"};
      if (!password.empty()) {
        q.push_back("--password=" + password);
        mu.insert(mu.end(), {"-p", password});
        pi.insert(pi.end(), {"-upw", password});
      }
      mu.insert(mu.end(), {path, "1"});
      pi.push_back(path);
      const CommandResult rq = RunProgram(q), rm = RunProgram(mu), rp = RunProgram(pi);
      EXPECT_NE(rq.ExitCode, 0);
      EXPECT_TRUE(Contains(rq.Output, "invalid password")) << rq.Output;
      EXPECT_NE(rm.ExitCode, 0);
      EXPECT_TRUE(Contains(rm.Output, "cannot authenticate password")) << rm.Output;
      EXPECT_NE(rp.ExitCode, 0);
      EXPECT_TRUE(Contains(rp.Output, "Incorrect password")) << rp.Output;
    }
  }
}

// qpdf and MuPDF turn the typed password into PDFDocEncoding bytes; passwords set as text must
// match them.
TEST_F(EncryptedDocumentTest, TextPasswordsOpenInEveryClientAsTyped) {
  const struct {
    std::string Name;
    WideString User, Owner;
    std::string UserTyped, OwnerTyped;  // UTF-8, as on a command line
  } cases[] = {
      {"umlauts", u"grün", u"Schlüssel€", "grün", "Schlüssel€"},
      // Every character where the encoding departs from Latin-1, in two passwords of 32 bytes at most.
      {"accents_and_signs", u"˘ˇˆ˙˝˛˚˜•†‡…—–ƒ⁄‹›−‰„“”‘’‚™ﬁﬂŁŒŠ", u"ŸŽıłœšž€", "˘ˇˆ˙˝˛˚˜•†‡…—–ƒ⁄‹›−‰„“”‘’‚™ﬁﬂŁŒŠ",
       "ŸŽıłœšž€"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Write(c.Name, [&](TkvPDFEngine& e) {
      e.Encryption().SetEnabled(true);
      e.Encryption().SetUserPasswordText(c.User);
      e.Encryption().SetOwnerPasswordText(c.Owner);
    });
    for (const std::string& password : {c.UserTyped, c.OwnerTyped}) {
      EXPECT_TRUE(testing_support::QpdfCheck(path, password));
      EXPECT_EQ(testing_support::RenderWithMutool(path, 2, 96, password).Width, 200);
    }
    // poppler's tools hand the bytes of the argument on as they are: they get the encoded password.
    const CommandResult user = RunProgram({"pdfinfo", "-upw", WideToPdfDocEncoding(c.User), path});
    EXPECT_EQ(user.ExitCode, 0) << user.Output;
    EXPECT_TRUE(Contains(user.Output, "Title:           Geheimer Bericht")) << user.Output;
    const CommandResult owner = RunProgram({"pdfinfo", "-opw", WideToPdfDocEncoding(c.Owner), path});
    EXPECT_EQ(owner.ExitCode, 0) << owner.Output;
    const CommandResult shown = RunProgram({"qpdf", "--show-encryption", "--password=" + c.OwnerTyped, path});
    EXPECT_TRUE(Contains(shown.Output, "Supplied password is owner password")) << shown.Output;
  }
}

// The settings are copied at assignment and read when the document begins.
TEST_F(EncryptedDocumentTest, SettingsAreCopiedAndFixedPerDocument) {
  TkvPDFEncryptionSettings settings = SettingsOf(kCases[0]);
  const std::string path = Write("copied", [&](TkvPDFEngine& e) {
    e.SetEncryption(settings);
    settings.SetEnabled(false);
    settings.SetUserPassword("changed");
    EXPECT_TRUE(e.Encryption().Enabled());
    EXPECT_EQ(e.Encryption().UserPassword(), "user");
  });
  EXPECT_TRUE(testing_support::QpdfCheck(path, "user"));

  // Switching encryption off or changing the level while a document is open leaves that
  // document consistently encrypted with what was set at its start.
  TkvPDFEngine engine;
  engine.Preferences().SetShowSetupDialog(false);
  engine.Preferences().SetOpenAfterCreate(false);
  engine.SetEncryption(SettingsOf(kCases[0]));
  engine.SetFileName(FDir.File("changed.pdf"));
  engine.BeginDoc();
  engine.Encryption().SetLevel(Level::el40bit);
  engine.Encryption().SetEnabled(false);
  engine.EndDoc();
  const std::string file = ReadFile(FDir.File("changed.pdf"));
  EXPECT_TRUE(Contains(file, "/V 2/R 3/P -1852/Length 128/Filter/Standard"));
  EXPECT_TRUE(testing_support::QpdfCheck(FDir.File("changed.pdf"), "user"));
  EXPECT_GT(testing_support::RenderWithMutool(FDir.File("changed.pdf"), 1, 96, "user").Width, 0);
}

}  // namespace

}  // namespace seitenwerk
