/*
 * Checks that metafiles from the corpus report their size in pixels, are saved byte for byte as
 * loaded and live on in a clone, and that other data is refused and leaves the picture empty.
 */
#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/pictures/Metafile.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

std::string Corpus(const std::string& name) { return (testing_support::CorpusDir() / name).string(); }

// One hundredth matters here: at 96 pixels to the inch 9856 of them are 372.51 pixels and round to
// 373, while 9855 would give 372.
TEST(MetafileTest, EmfSizeComesFromTheInclusiveFrame) {
  struct Case { const char* file; int width, height; };
  // LibreOffice's frame (0,0)-(9855,7209) is 9856 x 7210 hundredths of a millimetre.
  const Case cases[] = {
      {"emf-written/01-lines-dashes.libreoffice.emf", 373, 273},
      {"emf/test-007.emf", 55, 54},
      {"emf-uemf/test_mm_lometric_ref.emf", 1123, 794},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TMetafile picture;
    picture.LoadFromFile(Corpus(c.file));
    EXPECT_TRUE(picture.Enhanced());
    EXPECT_FALSE(picture.Empty());
    EXPECT_EQ(picture.Width(), c.width);
    EXPECT_EQ(picture.Height(), c.height);
  }
}

TEST(MetafileTest, SavesTheBytesItLoadedAndClonesDeeply) {
  const std::string file = Corpus("emf-written/02-fill-rules.libreoffice.emf");
  TMetafile picture;
  picture.LoadFromFile(file);
  TMemoryStream saved;
  picture.SaveToStream(saved);
  EXPECT_EQ(saved.Bytes(), ReadFileBytes(file));

  auto copy = picture.Clone();
  // Emptying the original first shows that the clone does not depend on its data.
  picture.Clear();
  EXPECT_TRUE(picture.Empty());
  EXPECT_EQ(copy->Width(), 373);
  EXPECT_FALSE(copy->Empty());
}

TEST(MetafileTest, RefusesDataThatIsNoMetafile) {
  for (const std::string& bytes : {std::string(), std::string("not a metafile at all"), std::string(200, '\0')}) {
    TMemoryStream data;
    data.WriteString(bytes);
    // Without the rewind the load would start behind the data, and each case would look like the
    // empty one.
    data.SetPosition(0);
    TMetafile picture;
    EXPECT_THROW(picture.LoadFromStream(data), EInvalidGraphic);
    EXPECT_TRUE(picture.Empty());
  }
}

}  // namespace

}  // namespace seitenwerk
