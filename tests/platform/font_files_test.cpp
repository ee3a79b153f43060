#include <gtest/gtest.h>

#include <filesystem>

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
    EXPECT_EQ(location.FaceIndex, 0);
    const TFontFileData data = GetFontFileData(c.family, c.bold, c.italic);
    EXPECT_FALSE(data.IsCollection);
    if (location.FileName.empty())
      EXPECT_TRUE(data.Bytes.empty());
    else
      EXPECT_EQ(data.Bytes, ReadFileBytes(location.FileName)) << WideToUtf8(c.family);
  }
}

}  // namespace

}  // namespace seitenwerk
