// The table of fontconfig answers: asked once per process, kept in a file, and the file trusted
// only while it is whole and its stamp current.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/text/FontAnswers.h"
#include "platform/text/FontAnswersFile.h"
#include "platform/text/FontFallback.h"
#include "platform/text/FontSystem.h"
#include "platform/text/Fontconfig.h"
#include "platform/text/FontconfigStamp.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// One answer of every kind, with the values that are easy to get wrong: a character beyond the
// BMP, an empty answer, a collection index, a file that does not exist, a one-character range and
// an advance beyond 16 bits.
TKeptFontAnswers SampleAnswers(const std::string& stampedFolder) {
  TKeptFontAnswers kept;
  kept.Stamp.FontconfigVersion = 21401;
  kept.Stamp.Environment = {{"FONTCONFIG_PATH", "/etc/fonts"}, {"HOME", "/home/user"}};
  // The missing path is stamped as well, so that its later appearance can count as a change.
  kept.Stamp.Paths = {StampPath(stampedFolder), StampPath(stampedFolder + "/missing")};
  TFontAnswerSet& a = kept.Answers;
  a.Matches[{"Arial", true, false}] = {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", 0};
  a.Matches[{"No Such Face", false, true}] = {};
  a.FamilyFaces["Noto Sans CJK"] = {{"/usr/share/fonts/opentype/noto/NotoSansCJK.ttc", 3}, {"/f.ttf", 0}};
  a.FamilyFaces[""] = {};
  a.FamilyCharsets[u"DejaVu Sans"] = {0, 161, 204, 238};
  a.FamilyCharsets[u"Nothing"] = {};
  a.FamilyLists[TFamilyList::flOutline] = {u"DejaVu Sans", u"Liberation Sans", u"\u6587\u6CC9\u9A7F"};
  a.FamilyLists[TFamilyList::flTrueType] = {};
  a.CoverageFamilies[{u"Arial", false, true, {0x4F60, 0x1F600}}] = u"Noto Color Emoji";
  a.CoverageFamilies[{u"Arial", true, false, {0xFDD0}}] = u"";
  a.CodePageFaces[{u"Arial", false, false, 1u << 17, u' '}] = u"WenQuanYi Micro Hei";
  a.CodePageFaces[{u"", true, true, 0x80000000u, u'\uFFFF'}] = u"";
  // One advance per character of the range, both ends included: U+0020 to U+00FF makes 224.
  a.HintedAdvances[{{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0}, 1333 * 64 + 21, u' ', u'\u00FF', 21201}] =
      std::vector<int>(224, 741);
  a.HintedAdvances[{{"/usr/share/fonts/opentype/noto/NotoSerifCJK.ttc", 2}, 16384 * 64, u'\uFFFF', u'\uFFFF', 21201}] = {
      70000};
  return kept;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Puts a valid checksum on bytes changed inside, so that only the change itself is judged.
std::vector<std::uint8_t> Resealed(std::vector<std::uint8_t> bytes) {
  // The last four bytes hold the CRC-32 of everything before them, lowest byte first.
  const std::size_t covered = bytes.size() - 4;
  const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(covered)));
  for (int i = 0; i < 4; ++i) bytes[covered + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  return bytes;
}

std::size_t Find(const std::vector<std::uint8_t>& bytes, const std::string& text) {
  const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
  // Callers have to rule out npos before they use the result as an index.
  return at == bytes.end() ? std::string::npos : static_cast<std::size_t>(at - bytes.begin());
}

void SetModificationTime(const std::string& path, std::int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  // A failure here ends only this helper; the calling test is marked as failed but runs on.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The temporary stream closes at the end of the statement, so the text is in the file when the
// function returns.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(FontAnswersFile, EveryKindOfAnswerReadsBackAsWritten) {
  TempDir dir;
  const TKeptFontAnswers kept = SampleAnswers(dir.Path().string());
  // The decoder returns an optional, and an empty one never equals the sample, so a refusal fails
  // here too.
  EXPECT_EQ(DecodeFontAnswers(Bytes(EncodeFontAnswers(kept))), kept);

  // Written into a folder that does not exist yet, with no temporary file left beside it.
  const std::string file = dir.File("cache/seitenwerk/font-answers.v1");
  ASSERT_TRUE(WriteFontAnswersFile(file, kept));
  EXPECT_EQ(ReadFontAnswersFile(file), kept);
  // Exactly one entry in the folder: the answers file itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(file).parent_path()), fs::directory_iterator()), 1);
  EXPECT_FALSE(ReadFontAnswersFile(dir.File("none")).has_value());
}

TEST(FontAnswersFile, DamagedTruncatedOrForeignFilesReadAsNone) {
  TempDir dir;
  const std::vector<std::uint8_t> good = Bytes(EncodeFontAnswers(SampleAnswers(dir.Path().string())));
  ASSERT_TRUE(DecodeFontAnswers(good).has_value());
  for (std::size_t length = 0; length < good.size(); ++length)
    EXPECT_FALSE(DecodeFontAnswers(std::span(good).first(length)).has_value()) << "cut at " << length;
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::vector<std::uint8_t> flipped = good;
    // Changes one bit in each byte in turn, the checksum's own bytes included. CRC-32 detects
    // every single-bit change.
    flipped[at] ^= 0x20;
    EXPECT_FALSE(DecodeFontAnswers(flipped).has_value()) << "byte " << at;
  }

  // Changes with a valid checksum, each of which no writer makes.
  const std::size_t version = std::string_view("Seitenwerk font answers\n").size();
  // The edits below are made at byte offsets, found by searching for text known to be in the
  // sample.
  const std::size_t file = Find(good, "/usr/share/fonts/truetype/liberation2");
  // The count 2 as four little-endian bytes, followed by 0x0F, the length of "FONTCONFIG_PATH".
  // The explicit size 4 is needed because the literal contains NULs. Setting the top byte to 0x7F
  // later turns the count into 0x7F000002.
  const std::size_t count = Find(good, std::string("\x02\x00\x00\x00", 4) + "\x0F");  // the environment's
  const std::size_t advances = Find(good, "NotoSerifCJK.ttc");  // the file of the one-character answer
  ASSERT_NE(file, std::string::npos);
  ASSERT_NE(count, std::string::npos);
  ASSERT_NE(advances, std::string::npos);
  // Confirms the layout the offsets rely on: 16 characters of file name, 4 bytes of face index,
  // then the em size. 16384 * 64 is 0x100000, so its third byte is 0x10. The range follows 4 bytes
  // later as two 16-bit characters; 0xFE in the low byte of the second makes it U+FFFE, below the
  // first, U+FFFF.
  ASSERT_EQ(good[advances + 16 + 4 + 2], 0x10);  // its em size, 16384 * 64, little-endian
  struct Case {
    const char* Name;
    std::size_t At;
    std::uint8_t Value;
  };
  const Case cases[] = {
      {"another format version", version, 1},
      {"a relative font file name", file, 'u'},
      {"a NUL inside a name", file + 4, 0},
      {"a count beyond the file", count + 3, 0x7F},
      {"a Boolean that is neither", Find(good, "Arial") + 5, 2},
      // The range of the one-character answer, its last character now before its first.
      {"a range that ends before it starts", advances + 16 + 4 + 4 + 2, 0xFE},
      {"an em size beyond the largest", advances + 16 + 4 + 3, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint8_t> bytes = good;
    bytes[c.At] = c.Value;
    // Resealing matters: with the old checksum each of these would be refused for that reason
    // alone, and the check on the value would go untested.
    EXPECT_FALSE(DecodeFontAnswers(Resealed(bytes)).has_value());
  }
  std::vector<std::uint8_t> longer = good;
  // One extra byte between the last answer and the checksum: data left over after decoding must be
  // refused as well.
  longer.insert(longer.end() - 4, 0);
  EXPECT_FALSE(DecodeFontAnswers(Resealed(longer)).has_value());

  // A file of another kind is no answers file either.
  WriteText(dir.File("other"), "%PDF-1.4\r\n");
  EXPECT_FALSE(ReadFontAnswersFile(dir.File("other")).has_value());
  // A folder in place of the file also reads as none.
  EXPECT_FALSE(ReadFontAnswersFile(dir.Path().string()).has_value());
}

TEST(FontAnswersFile, ConcurrentWritersLeaveOneWholeFile) {
  TempDir dir;
  const std::string file = dir.File("font-answers.v1");
  std::vector<TKeptFontAnswers> versions;
  for (int writer = 0; writer < 4; ++writer) {
    TKeptFontAnswers kept = SampleAnswers(dir.Path().string());
    // The writers' tables differ in size: the first adds one family, the last 151. A file mixed
    // from two writers could then not equal any one version.
    for (int n = 0; n <= 50 * writer; ++n) kept.Answers.FamilyCharsets[u"Face " + Utf8ToWide(std::to_string(n))] = {0};
    versions.push_back(kept);
  }
  std::atomic<int> failures{0};
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  // The threads hold references into the vector, so it is filled completely before the first one
  // starts and left unchanged until all are joined.
  for (const TKeptFontAnswers& kept : versions)
    threads.emplace_back([&] {
      for (int round = 0; round < 25; ++round) {
        if (!WriteFontAnswersFile(file, kept)) ++failures;
        // The file read may be any writer's, so only its wholeness is judged here. The threads
        // count failures in atomics, and the main thread checks them after the join.
        if (!ReadFontAnswersFile(file)) ++torn;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  const std::optional<TKeptFontAnswers> last = ReadFontAnswersFile(file);
  ASSERT_TRUE(last.has_value());
  // Whichever writer came last, the file has to equal one of the four versions in full.
  EXPECT_NE(std::find(versions.begin(), versions.end(), *last), versions.end());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(FontconfigStamp, NamesWhatFontconfigReadsAndNoticesChanges) {
  TFontconfigStamp stamp;
  {
    const TFontconfigSession session;
    // Taken while the session is open; the checks afterwards compare it with the file system and
    // the environment as they are then.
    stamp = TakeFontconfigStamp();
  }
  EXPECT_TRUE(IsStampCurrent(stamp));
  const auto named = [&](const fs::path& path) {
    // A path counts as named only if the stamp also saw it exist.
    return std::any_of(stamp.Paths.begin(), stamp.Paths.end(),
                       [&](const TStampedPath& p) { return p.Path == path.string() && p.Exists; });
  };
  // The folder of an installed face, and the configuration file everything starts from.
  const fs::path dejaVu = MatchFontFile(u"DejaVu Sans", false, false).FileName;
  ASSERT_FALSE(dejaVu.empty());
  EXPECT_TRUE(named(dejaVu.parent_path())) << dejaVu;
  EXPECT_TRUE(std::any_of(stamp.Paths.begin(), stamp.Paths.end(),
                          [](const TStampedPath& p) { return p.Path.ends_with("/fonts.conf") && p.Exists; }));

  TempDir dir;
  TFontconfigStamp changed = stamp;
  changed.Paths.push_back(StampPath(dir.Path().string()));
  changed.Paths.push_back(StampPath(dir.File("later.conf")));
  EXPECT_TRUE(IsStampCurrent(changed));
  // A fixed time in the past differs from that of the folder just created, so the check does not
  // depend on the clock's resolution.
  SetModificationTime(dir.Path().string(), 1000000000);  // a font added to a folder
  EXPECT_FALSE(IsStampCurrent(changed));
  // The folder is the second entry from the end, before later.conf. With a fresh stamp for it the
  // whole is current again, which shows that the folder alone caused the refusal.
  changed.Paths[changed.Paths.size() - 2] = StampPath(dir.Path().string());
  EXPECT_TRUE(IsStampCurrent(changed));
  WriteText(dir.File("later.conf"), "<fontconfig/>");  // a configuration file that appears
  EXPECT_FALSE(IsStampCurrent(changed));

  // Any FONTCONFIG_ variable, the language fontconfig matches for, and FreeType's settings.
  for (const char* variable : {"FONTCONFIG_SEITENWERK_PROBE", "FC_LANG", "FREETYPE_PROPERTIES"}) {
    SCOPED_TRACE(variable);
    const char* value = std::getenv(variable);
    // The value is copied, because the pointer from getenv may no longer hold once setenv changes
    // the variable.
    const std::optional<std::string> before = value ? std::optional<std::string>(value) : std::nullopt;
    ::setenv(variable, (before.value_or("") + "x").c_str(), 1);
    EXPECT_FALSE(IsStampCurrent(stamp));
    if (before) ::setenv(variable, before->c_str(), 1);
    else ::unsetenv(variable);
    // With the old value back, or the variable unset again, the same stamp is current: values are
    // compared, not the fact that something was set.
    EXPECT_TRUE(IsStampCurrent(stamp));
  }
}

// A question answered by a counting fontconfig call.
struct TCountedQuestion {
  TFaceMatchQuestion Question{"Seitenwerk Counted Face", false, false};
  // Counts the runs of the callback below, which stands in for fontconfig. Atomic, because several
  // threads ask the same question.
  std::atomic<int> Asked{0};
  TFontFileLocation Ask(TFontAnswers& answers) {
    // The member pointer picks the map within the answer set and Question is the key. The callback
    // runs only if the table has no answer yet.
    return answers.FontconfigAnswer(&TFontAnswerSet::Matches, Question, [&] {
      ++Asked;
      return TFontFileLocation{"/counted.ttf", 1};
    });
  }
};

TEST(FontAnswers, AQuestionGoesToFontconfigOncePerProcessWhateverTheThreads) {
  TFontAnswers answers("");
  TCountedQuestion counted;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] { EXPECT_EQ(counted.Ask(answers), (TFontFileLocation{"/counted.ttf", 1})); });
  for (std::thread& thread : threads) thread.join();
  // Eight threads may ask before any answer is there, yet the callback runs once and all of them
  // get its result.
  EXPECT_EQ(counted.Asked, 1);

  // The font system's own questions: asked again, from other threads, they call fontconfig no more.
  const auto ask = [] {
    TFont arial;
    arial.SetName(u"Arial");
    return std::make_tuple(MatchFontFile(u"Arial", true, false), InstalledFontFamilies(), InstalledTrueTypeFamilies(),
                           FontFamilyCharsets(u"DejaVu Sans"), FallbackFontFamily(u"\u05E9\u05DC", arial));
  };
  const auto first = ask();
  // Read after the first round, so earlier use of fontconfig in the process does not matter; the
  // number just must not rise from here.
  const int sessions = FontconfigUse().Sessions;
  threads.clear();
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { EXPECT_EQ(ask(), first); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(FontconfigUse().Sessions, sessions);
  EXPECT_EQ(FontconfigUse().Loads, 1);
}

TEST(FontAnswers, AKeptFileAnswersTheNextTableUnlessItIsDamagedOrStale) {
  TempDir dir;
  const std::string file = dir.File("answers/font-answers.v1");
  TCountedQuestion counted;
  {
    TFontAnswers cold(file);
    EXPECT_FALSE(cold.FilledFromFile());
    counted.Ask(cold);
  }  // saved here
  ASSERT_TRUE(ReadFontAnswersFile(file).has_value());
  {
    TFontAnswers warm(file);
    EXPECT_TRUE(warm.FilledFromFile());
    EXPECT_EQ(counted.Ask(warm), (TFontFileLocation{"/counted.ttf", 1}));
    // The count runs on through the whole test: still 1 here, since the answer came from the file,
    // then 2 after the damage and 3 after the stale stamp.
    EXPECT_EQ(counted.Asked, 1);
  }

  // A damaged file is passed over, and rebuilt.
  const std::string whole = EncodeFontAnswers(*ReadFontAnswersFile(file));
  // Half a file stands for a write that was cut off.
  WriteText(file, whole.substr(0, whole.size() / 2));
  {
    TFontAnswers afterDamage(file);
    EXPECT_FALSE(afterDamage.FilledFromFile());
    counted.Ask(afterDamage);
    EXPECT_EQ(counted.Asked, 2);
  }
  // A temporary table reads the file that the destructor of afterDamage wrote, which shows that
  // the rebuilt file is good.
  EXPECT_TRUE(TFontAnswers(file).FilledFromFile());

  // A file whose stamp names a folder that changed since is stale: its answers are not used, and
  // the file written afterwards carries the stamp of the configuration loaded now.
  TKeptFontAnswers stale = *ReadFontAnswersFile(file);
  // The order counts: the folder is stamped, the file written, and only then the folder's time
  // changed, so the stored stamp no longer matches. The file lies in a subfolder, so rewriting it
  // does not alter this folder's own time.
  stale.Stamp.Paths.push_back(StampPath(dir.Path().string()));
  ASSERT_TRUE(WriteFontAnswersFile(file, stale));
  SetModificationTime(dir.Path().string(), 1000000000);
  {
    TFontAnswers afterChange(file);
    EXPECT_FALSE(afterChange.FilledFromFile());
    counted.Ask(afterChange);
    EXPECT_EQ(counted.Asked, 3);
  }
  // The added folder is gone from the stamp, so the stale one was replaced and not carried over.
  EXPECT_EQ(ReadFontAnswersFile(file)->Stamp, LoadedFontconfigStamp());
}

TEST(FontAnswers, AnswersOfOtherProcessesUnderTheSameStampAreKeptToo) {
  TempDir dir;
  const std::string file = dir.File("font-answers.v1");
  TFontAnswers first(file);
  // Both tables are opened while no file exists, so neither can know the other's answer.
  TFontAnswers second(file);
  TCountedQuestion one;
  TCountedQuestion other;
  other.Question.Family = "Seitenwerk Other Face";
  one.Ask(first);
  other.Ask(second);
  first.Save();
  // The second save has to take in what the first one wrote; simply replacing the file would lose
  // the first answer.
  second.Save();
  const TFontAnswerSet kept = ReadFontAnswersFile(file)->Answers;
  EXPECT_EQ(kept.Matches.count(one.Question), 1u);
  EXPECT_EQ(kept.Matches.count(other.Question), 1u);
}

TEST(FontAnswers, AFolderThatCannotBeWrittenLeavesTheAnswersInMemory) {
  TempDir dir;
  WriteText(dir.File("plain"), "");
  // Creating a folder below a regular file fails for any user, even one whom permission bits would
  // not stop.
  const std::string file = dir.File("plain/seitenwerk/font-answers.v1");  // below a regular file
  TFontAnswers answers(file);
  TCountedQuestion counted;
  counted.Ask(answers);
  counted.Ask(answers);
  // The second question is answered from memory although nothing can be saved.
  EXPECT_EQ(counted.Asked, 1);
  EXPECT_NO_THROW(answers.Save());
  EXPECT_FALSE(fs::exists(file));
}

TEST(FontAnswers, TheEnvironmentNamesTheFile) {
  struct Case {
    const char* Setting;  // SEITENWERK_FONT_CACHE; null: unset
    const char* CacheHome;
    const char* Expected;
  };
  // The setting wins over the cache folder, and its value is used without a seitenwerk subfolder.
  // A relative XDG_CACHE_HOME is passed over for the one below HOME, and "off" gives an empty
  // name.
  const Case cases[] = {
      {nullptr, "/tmp/cache", "/tmp/cache/seitenwerk/font-answers.v1"},
      {nullptr, nullptr, "/home/someone/.cache/seitenwerk/font-answers.v1"},
      {nullptr, "relative", "/home/someone/.cache/seitenwerk/font-answers.v1"},
      {"/tmp/private", "/tmp/cache", "/tmp/private/font-answers.v1"},
      {"off", "/tmp/cache", ""},
  };
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* name : {"SEITENWERK_FONT_CACHE", "XDG_CACHE_HOME", "HOME"}) {
    const char* value = std::getenv(name);
    // The old values are kept as copies, with unset distinct from empty, so that the last loop can
    // restore them for the tests that follow in this process.
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  const auto set = [](const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    set("SEITENWERK_FONT_CACHE", c.Setting);
    set("XDG_CACHE_HOME", c.CacheHome);
    set("HOME", "/home/someone");
    EXPECT_EQ(FontAnswersFileName(), c.Expected);
  }
  for (const auto& [name, value] : saved) set(name, value ? value->c_str() : nullptr);
}

}  // namespace

}  // namespace seitenwerk
