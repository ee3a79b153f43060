// The command line's own options beyond the window's choices.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/JpegImage.h"
#include "security/PdfDocEncoding.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using testing_support::TempDir;

// Standard output is captured during a run but not kept; the tests judge by status, messages and
// files.
struct Result {
  int Status;
  std::string Err;
};

// Runs the command line inside the test process, so no program has to be started.
Result RunSeitenwerk(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunCommandLine(args, out, err, false);
  return {status, err.str()};
}

TEST(CommandLineOptionsTest, KeepJpegWritesTheJpegDataThatDrawsLikeItsDecode) {
  TempDir out;
  const std::string jpeg = app_fixtures::Example("rings.jpg").string();
  ASSERT_EQ(RunSeitenwerk({"--keep-jpeg", jpeg, "-o", out.File("kept")}).Status, 0);
  // The output name is given without an extension; the program adds ".pdf".
  const std::string pdf = out.File("kept.pdf");
  ASSERT_TRUE(testing_support::QpdfCheck(pdf));
  // The encoding column reads "jpeg" only if the image is stored as JPEG data rather than as
  // recompressed pixels.
  const auto list = testing_support::RunProgram({"pdfimages", "-list", pdf});
  EXPECT_NE(list.Output.find(" jpeg "), std::string::npos) << list.Output;

  TJPEGImage decoded;
  decoded.LoadFromFile(jpeg);
  TBitmap expected(decoded.Width(), decoded.Height(), TPixelFormat::pf24bit);
  decoded.DrawInto(expected, TRect{0, 0, decoded.Width(), decoded.Height()}, TCopyMode::cmSrcCopy);
  const auto page = testing_support::RenderWithMutool(pdf);
  // These must stop the test on a mismatch, because the loops below index both images with the
  // same coordinates.
  ASSERT_EQ(page.Width, decoded.Width());
  ASSERT_EQ(page.Height, decoded.Height());
  int worst = 0;
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) {
      const unsigned got = page.Pixel(x, y);
      const TColor want = expected.Pixel(x, y);  // 0x00BBGGRR
      // The two pixel formats hold red and blue at opposite ends, so the shifts differ: pure red
      // is 0xFF0000 in got and 0x0000FF in want, and both yield 255 in the first pair.
      const int channels[3][2] = {{int(got >> 16 & 255), int(want & 255)},
                                  {int(got >> 8 & 255), int(want >> 8 & 255)},
                                  {int(got & 255), int(want >> 16 & 255)}};
      for (const auto& c : channels) worst = std::max(worst, std::abs(c[0] - c[1]));
    }
  // One step per channel leaves room for two decoders that round differently.
  EXPECT_LE(worst, 1);
}

TEST(CommandLineOptionsTest, KeepGoingLeavesOutTheBadPictureAndNamesIt) {
  TempDir pictures, out;
  const std::string good = app_fixtures::CopyExample(pictures.Path(), "sunset.bmp", "good.bmp");
  const std::string broken = app_fixtures::WriteJunk(pictures.Path(), "broken.bmp");
  const std::string missing = pictures.File("missing.jpg");
  // The good picture is given twice, around the bad ones, to show that work continues after a
  // failure.
  const Result r = RunSeitenwerk({"--keep-going", good, broken, missing, good, "-o", out.File("album")});
  // Leaving anything out makes the status 1 even though the album is written.
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("left out " + broken + ": "), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("left out " + missing + ": "), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("good.bmp"), std::string::npos) << r.Err;
  ASSERT_TRUE(testing_support::QpdfCheck(out.File("album.pdf")));
  // Four inputs less two left out make two pages.
  EXPECT_EQ(app_fixtures::PageSizes(out.File("album.pdf")).size(), 2u);

  // One per picture: the good ones are written, the bad one is not.
  EXPECT_EQ(RunSeitenwerk({"--keep-going", "--one-per-picture", broken, good, "-o", out.File("each")}).Status, 1);
  // The name is built from the -o value, an underscore, the picture's full file name and ".pdf".
  EXPECT_TRUE(std::filesystem::exists(out.File("each_good.bmp.pdf")));
  EXPECT_FALSE(std::filesystem::exists(out.File("each_broken.bmp.pdf")));

  // Nothing convertible is a failure without a file.
  EXPECT_EQ(RunSeitenwerk({"--keep-going", broken, "-o", out.File("none")}).Status, 1);
  EXPECT_FALSE(std::filesystem::exists(out.File("none.pdf")));
}

TEST(CommandLineOptionsTest, DocumentInformationComesFromTheOptions) {
  TempDir out;
  const std::string pdf = out.File("info.pdf");
  ASSERT_EQ(RunSeitenwerk({app_fixtures::Example("rings.jpg").string(), "--title", "Grüße aus Köln", "--author", "Ann",
                 "--subject", "Ringe", "--keywords", "a, b", "-o", pdf})
                .Status,
            0);
  // pdfinfo pads its labels to 17 columns, so the spaces in the expected lines matter.
  const std::string info = testing_support::PdfInfo(pdf);
  for (const char* line : {"Title:           Grüße aus Köln", "Author:          Ann", "Subject:         Ringe",
                           "Keywords:        a, b"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
  // An option that lacks its value gives status 2, as other malformed options do, while a
  // conversion that fails gives 1.
  EXPECT_EQ(RunSeitenwerk({"x.bmp", "-o", pdf, "--title"}).Status, 2);
}

// The line break ends up in the file, yet the tests open the PDF with the bare password, so the
// program has to strip it.
std::string WritePasswordFile(const TempDir& dir, const std::string& name, const std::string& line) {
  const std::string path = dir.File(name);
  std::ofstream(path, std::ios::binary) << line << "\n";
  return path;
}

// Passwords with letters beyond ASCII open the file in qpdf, poppler and MuPDF alike; the
// permissions are those --allow names.
TEST(CommandLineOptionsTest, EncryptionTakesItsPasswordsFromFiles) {
  TempDir dir;
  // Both passwords change length when encoded: "grün" is 5 bytes in UTF-8 but 4 in PDFDocEncoding,
  // and "Öffnen€" shrinks from 10 to 7, with the euro sign as 0xA0.
  const std::string user = WritePasswordFile(dir, "user", "grün"), owner = WritePasswordFile(dir, "owner", "Öffnen€");
  const std::string pdf = dir.File("secret.pdf");
  ASSERT_EQ(RunSeitenwerk({app_fixtures::Example("rings.jpg").string(), "--encrypt", "128", "--user-password-file", user,
                           "--owner-password-file", owner, "--allow", "print,copy", "-o", pdf})
                .Status,
            0);
  // A wrong password has to fail, or the successes below would prove nothing.
  EXPECT_FALSE(testing_support::QpdfCheck(pdf, "wrong"));
  // Each password is paired with the pdfinfo option for its role, user or owner.
  for (const auto& [password, popplerOption] : {std::pair{"grün", "-upw"}, std::pair{"Öffnen€", "-opw"}}) {
    EXPECT_TRUE(testing_support::QpdfCheck(pdf, password)) << password;
    // poppler's tools hand the argument's bytes on as they are: they get the encoded password.
    const auto info = testing_support::RunProgram(
        {"pdfinfo", popplerOption, WideToPdfDocEncoding(Utf8ToWide(password)), pdf});
    EXPECT_EQ(info.ExitCode, 0) << password << ": " << info.Output;
    const auto page = testing_support::RenderWithMutool(pdf, 1, 96, password);
    EXPECT_GT(page.Width, 0) << password;
  }
  const auto shown = testing_support::RunProgram({"qpdf", "--show-encryption", "--password=grün", pdf});
  // 128-bit encryption is revision 3 of the security handler.
  EXPECT_NE(shown.Output.find("R = 3"), std::string::npos) << shown.Output;
  EXPECT_NE(shown.Output.find("extract for any purpose: allowed"), std::string::npos) << shown.Output;
  // "print" alone grants ordinary printing only; high resolution is a separate right.
  EXPECT_NE(shown.Output.find("print high resolution: not allowed"), std::string::npos) << shown.Output;
  EXPECT_NE(shown.Output.find("modify other: not allowed"), std::string::npos) << shown.Output;
}

TEST(CommandLineOptionsTest, EncryptionOptionsThatCannotWorkAreRefused) {
  TempDir dir;
  const std::string picture = app_fixtures::Example("rings.jpg").string();
  const std::string pdf = dir.File("secret.pdf");
  // Status 2 marks options that are wrong in themselves: an unknown key length, --allow without
  // --encrypt, an unknown right. Status 1 marks well-formed options that fail when carried out,
  // such as a password file that is missing or cannot be encoded.
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{picture, "--encrypt", "56", "-o", pdf}, 2},
      {{picture, "--allow", "print", "-o", pdf}, 2},
      {{picture, "--encrypt", "40", "--allow", "print,fly", "-o", pdf}, 2},
      {{picture, "--encrypt", "40", "--user-password-file", dir.File("missing"), "-o", pdf}, 1},
      // The euro sign has a byte in PDFDocEncoding; a Chinese letter has none.
      {{picture, "--encrypt", "40", "--user-password-file", WritePasswordFile(dir, "cjk", "中"), "-o", pdf}, 1},
  };
  for (const auto& c : cases) {
      const Result r = RunSeitenwerk(c.args);
      EXPECT_EQ(r.Status, c.status) << r.Err;
      EXPECT_FALSE(r.Err.empty());
      // The cases share one output path, so a file left by any of them would show up here.
      EXPECT_FALSE(std::filesystem::exists(pdf)) << r.Err;
    }
  }

  // The real program on a pseudo-terminal: it asks for both passwords and shows none of them. One
  // PDF per picture on several threads asks once for all of them.
  TEST(CommandLineOptionsTest, WithoutPasswordFilesATerminalAsksForThePasswords) {
    const std::string program = (std::filesystem::path(SEITENWERK_BINARY_DIR) / "seitenwerk").string();
    const std::string picture = app_fixtures::Example("rings.jpg").string();
    const std::string drawing = app_fixtures::Example("diagram.emf").string();
    const std::string bands = app_fixtures::Example("bands.bmp").string();
    const struct {
      std::vector<std::string> Args;
      std::vector<std::string> Pdfs;
    } cases[] = {
        {{picture, "--encrypt", "40", "-o", "asked"}, {"asked.pdf"}},
        {{picture, drawing, bands, "--one-per-picture", "--threads", "3", "--encrypt", "128", "-o", "each"},
         {"each_rings.jpg.pdf", "each_diagram.emf.pdf", "each_bands.bmp.pdf"}},
    };
    for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {program};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    // The output name must be the last argument of every case, since only that one is moved into
    // the temporary folder.
    args.back() = dir.File(args.back());
    std::vector<char*> argv;
    // These pointers refer to the strings in args, which must not change from here until the child
    // has called execv.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process itself.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a static buffer, so the name is copied at once.
    const std::string slave = ::ptsname(master);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setsid();
      // After setsid the child has no controlling terminal, and opening this one without O_NOCTTY
      // makes it so on Linux. A password prompt that opens /dev/tty then reaches the test.
      const int terminal = ::open(slave.c_str(), O_RDWR);
      for (int fd = 0; fd < 3; ++fd) ::dup2(terminal, fd);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    // Gathers everything shown over all the waits, so the checks at the end cover the whole
    // session.
    std::string screen;
    // Reads what the program shows until text appears (or ten seconds pass).
    const auto waitFor = [&](const std::string& text) {
      // At most 1000 rounds of 10 ms each. Once the child has closed its side, poll returns at
      // once and read fails, so the remaining rounds pass quickly.
      for (int i = 0; i < 1000 && screen.find(text) == std::string::npos; ++i) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 10) > 0) {
          char buffer[256];
          const ssize_t n = ::read(master, buffer, sizeof buffer);
          if (n > 0) screen.append(buffer, std::size_t(n));
        }
      }
      return screen.find(text) != std::string::npos;
    };
    EXPECT_TRUE(waitFor("User password")) << screen;
    // Sent only after the prompt has appeared; the line break plays the part of the Enter key.
    ASSERT_EQ(::write(master, "offen\n", 6), 6);
    EXPECT_TRUE(waitFor("Owner password")) << screen;
    ASSERT_EQ(::write(master, "chef\n", 5), 5);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // This text is not expected; waiting for it drains whatever output is still unread before the
    // terminal is closed.
    waitFor("never shown");
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    // With echo left on, the terminal would send the typed passwords back and they would appear in
    // screen.
    EXPECT_EQ(screen.find("offen"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("chef"), std::string::npos) << screen;
    // First and last occurrence coincide only if the prompt came once; that it came at all was
    // checked above.
    EXPECT_EQ(screen.find("User password"), screen.rfind("User password")) << "asked twice: " << screen;
    for (const std::string& name : c.Pdfs) {
      const std::string pdf = dir.File(name);
      EXPECT_TRUE(testing_support::QpdfCheck(pdf, "offen")) << name;
      EXPECT_TRUE(testing_support::QpdfCheck(pdf, "chef")) << name;
      // Without a password the file must stay closed, which shows that the user password was
      // applied and not just the owner's.
      EXPECT_FALSE(testing_support::QpdfCheck(pdf)) << name;
    }
  }
}

// An RLE bitmap whose data is only its end marker: 1500 x 1500 pixels of 8 bits from 62 bytes.
std::string WriteRleBomb(const TempDir& dir) {
  // File header, info header, two 4-byte palette entries and two data bytes: 64 bytes, with the
  // pixel data at offset 62. Fields not set below stay zero, including the resolution.
  std::vector<std::uint8_t> file(14 + 40 + 8 + 2, 0);
  // Writes the low bytes of value in little-endian order, as BMP requires: put(18, 1500, 4) stores
  // DC 05 00 00.
  const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = std::uint8_t(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, std::uint32_t(file.size()), 4);
  put(10, 14 + 40 + 8, 4);
  put(14, 40, 4);
  put(18, 1500, 4);
  put(22, 1500, 4);
  put(26, 1, 2);
  put(28, 8, 2);
  put(30, 1, 4);  // BI_RLE8
  put(34, 2, 4);
  put(46, 2, 4);  // two palette entries
  // The second entry is white; the first, at offset 54, stays black.
  put(58, 0xFFFFFF, 4);
  file[62] = 0;
  file[63] = 1;  // end of bitmap
  const std::string path = dir.File("bomb.bmp");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return path;
}

TEST(CommandLineOptionsTest, TheMemoryBudgetRefusesPicturesWhoseDataDoesNotProveTheirSize) {
  TempDir dir;
  const std::string bomb = WriteRleBomb(dir);
  // The picture claims 1500 x 1500 one-byte pixels, 2,250,000 bytes once unpacked, which its two
  // data bytes do nothing to back up.
  const Result refused = RunSeitenwerk({"--memory-budget", "1", bomb, "-o", dir.File("small")});
  EXPECT_EQ(refused.Status, 1);
  EXPECT_NE(refused.Err.find("bomb.bmp"), std::string::npos) << refused.Err;
  // The message must name both the picture and the reason, so that some other read error does not
  // pass for the refusal.
  EXPECT_NE(refused.Err.find("budget"), std::string::npos) << refused.Err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("small.pdf")));
  // Zero is rejected as an option value, hence 2 rather than 1.
  EXPECT_EQ(RunSeitenwerk({"--memory-budget", "0", bomb, "-o", dir.File("zero")}).Status, 2);
  // Within the budget the same picture converts (the budget is a setting of the whole program).
  const Result converted = RunSeitenwerk({"--memory-budget", "256", bomb, "-o", dir.File("fits")});
  EXPECT_EQ(converted.Status, 0) << converted.Err;
  // 1500 pixels at 96 per inch are 1500 * 72 / 96 = 1125 points.
  EXPECT_EQ(app_fixtures::PageSizes(dir.File("fits.pdf")), std::vector<std::string>{"1125 x 1125"});
}

// The file is the same whatever the number of threads that compress it (the document date and
// identifier aside, which follow the clock).
TEST(CommandLineOptionsTest, ThreadsCapTheCompressionWithoutChangingThePages) {
  TempDir dir;
  const std::string picture = app_fixtures::Example("sunset.bmp").string();
  ASSERT_EQ(RunSeitenwerk({"--threads", "1", picture, picture, "-o", dir.File("one")}).Status, 0);
  ASSERT_EQ(RunSeitenwerk({"--threads", "4", picture, picture, "-o", dir.File("four")}).Status, 0);
  // --qdf writes the streams uncompressed and --static-id replaces the identifier with a fixed
  // one, so the comparison sees page content rather than compressed bytes.
  const auto one = testing_support::RunProgram({"qpdf", "--qdf", "--static-id", dir.File("one.pdf"), "-"});
  const auto four = testing_support::RunProgram({"qpdf", "--qdf", "--static-id", dir.File("four.pdf"), "-"});
  ASSERT_EQ(one.ExitCode, 0);
  const auto withoutDates = [](std::string text) {
    // Cuts each date from "(D:" up to its closing parenthesis, which stays. The search resumes at
    // that parenthesis, so it moves on with every pass; without one, the rest of the text is
    // erased.
    for (std::size_t p = 0; (p = text.find("(D:", p)) != std::string::npos;) text.erase(p, text.find(')', p) - p);
    return text;
  };
  EXPECT_EQ(withoutDates(one.Output), withoutDates(four.Output));
  // A negative number, a word and a number above the accepted range are all refused as bad
  // options.
  for (const char* bad : {"-1", "x", "2000"})
    EXPECT_EQ(RunSeitenwerk({"--threads", bad, picture, "-o", dir.File("bad")}).Status, 2) << bad;
}

}  // namespace

}  // namespace seitenwerk
