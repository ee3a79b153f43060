/*
 * Compares the font file lookup with known installed files and with the bytes read straight from
 * disk. A family and style lead to a location, the location to a shared view of the file's bytes,
 * and an empty file name goes with empty bytes. The later tests check that repeated requests share
 * one block of memory and that failed requests throw without spoiling later ones.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/text/FontFiles.h"

namespace seitenwerk {

namespace {

TEST(FontFiles, FamiliesAndStylesMatchInstalledTrueTypeFiles) {
  struct Case {
    WideString family;
    bool bold, italic;
    const char* file;  // file name expected, empty for no TrueType program
  };
  const Case cases[] = {
      {u"Arial", false, false, "LiberationSans-Regular.ttf"},
      {u"Arial", true, false, "LiberationSans-Bold.ttf"},
      {u"Arial", false, true, "LiberationSans-Italic.ttf"},
      {u"Arial", true, true, "LiberationSans-BoldItalic.ttf"},
      {u"Times New Roman", false, false, "LiberationSerif-Regular.ttf"},
      {u"DejaVu Sans Mono", true, false, "DejaVuSansMono-Bold.ttf"},
      // The installed Symbol substitute keeps CFF outlines: no TrueType program to embed.
      {u"Symbol", false, false, ""},
  };
  for (const Case& c : cases) {
    const TFontFileLocation location = MatchFontFile(c.family, c.bold, c.italic);
    EXPECT_EQ(std::filesystem::path(location.FileName).filename().string(), c.file) << WideToUtf8(c.family);
    // This holds for the empty location too, so a family without a TrueType program still reports
    // index 0.
    EXPECT_EQ(location.FaceIndex, 0);
    const TFontFileData data = GetFontFileData(c.family, c.bold, c.italic);
    EXPECT_FALSE(data.IsCollection);
    if (location.FileName.empty())
      EXPECT_TRUE(data.Bytes.empty());
    else
      EXPECT_EQ(data.Bytes, ReadFileBytes(location.FileName)) << WideToUtf8(c.family);
  }
}

TEST(FontFiles, AFileIsMappedOnceAndSharedByEveryFontObject) {
  const std::string file = MatchFontFile(u"Liberation Sans", false, false).FileName;
  const TFontFileData first = GetFontFileData(u"Liberation Sans", false, false);
  const TFontFileBytes again = MappedFontFile(file);
  // Equal addresses show that both requests ended at the same memory; equal contents alone would
  // also pass with two separate copies.
  EXPECT_EQ(first.Bytes.data(), again.data());
  EXPECT_EQ(first.Bytes, ReadFileBytes(file));
  // Bytes handed over by a caller are shared by the copies, not copied again.
  const TFontFileBytes given(std::vector<std::uint8_t>{1, 2, 3});
  const TFontFileBytes copy = given;
  EXPECT_EQ(copy.data(), given.data());
  EXPECT_EQ(copy, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(FontFiles, FilesThatCannotBeMappedGiveClearErrors) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "seitenwerk_font_files_test";
  std::filesystem::create_directories(folder);
  EXPECT_THROW(MappedFontFile((folder / "missing.ttf").string()), EFOpenError);
  // A folder exists but is no readable font file, and has to fail with the same exception type as
  // a missing one.
  EXPECT_THROW(MappedFontFile(folder.string()), EFOpenError);
  const std::string empty = (folder / "empty.ttf").string();
  // Saving an unused stream leaves a file of zero bytes, which counts as valid and empty, not as
  // an open error.
  TMemoryStream().SaveToFile(empty);
  EXPECT_TRUE(MappedFontFile(empty).empty());
  // A failure is not remembered: the file is tried again once it exists.
  const std::string later = (folder / "later.ttf").string();
  // A file left by an interrupted earlier run would make the first request succeed, so it is
  // removed first.
  std::filesystem::remove(later);
  EXPECT_THROW(MappedFontFile(later), EFOpenError);
  TMemoryStream bytes;
  bytes.WriteString("ttcf");
  bytes.SaveToFile(later);
  EXPECT_EQ(MappedFontFile(later), (std::vector<std::uint8_t>{'t', 't', 'c', 'f'}));
  std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace seitenwerk
