#include <gtest/gtest.h>

#include "pdf/PdfDictionary.h"
#include "pdf/PdfOperators.h"

namespace seitenwerk {

namespace {

// Keys keep their own separators, so established spellings survive ("/Type/Font" next to
// "/Length1 12"); a dictionary text ends its entries with a line end.
TEST(PdfDictionary, WritesKeysAndValuesAsSpelled) {
  TPdfDictionary dictionary;
  dictionary.Add("/Type", "/Font")
      .Add("/Subtype", "/Type0")
      .Add("/Name/F", 3)
      .Add("/ToUnicode ", TPdfObjRef(12))
      .Append("/DescendantFonts [")
      .Append(FormatObjRef(TPdfObjRef(13)))
      .Append("]")
      .AddNumber("/Ascent ", 905.5)
      .Add("/Length1 ", std::int64_t{5000000000})
      .EndLine();
  EXPECT_EQ(dictionary.Text(),
            "/Type/Font/Subtype/Type0/Name/F3/ToUnicode 12 0 R/DescendantFonts [13 0 R]/Ascent 905.5000"
            "/Length1 5000000000\r\n");
}

TEST(PdfOperators, OperandsAndOperatorsWithTheirSeparators) {
  TPdfOperators operators;
  operators.Append("\r\n")
      .OpLine("q")
      .Color(clRed)
      .Op("rg")
      .Number(0.75)
      .Number(-12.5)
      .Integer(3)
      .Integer(-1)
      .Op("re")
      .Name("PH")
      .OpLine("scn");
  EXPECT_EQ(operators.Text(), "\r\nq\r\n1.0000 0.0000 0.0000 rg 0.7500 -12.5000 3 -1 re /PH scn\r\n");
}

}  // namespace

}  // namespace seitenwerk
