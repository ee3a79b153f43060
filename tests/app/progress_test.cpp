#include <sstream>

#include <gtest/gtest.h>

#include "app/ConversionProgress.h"

namespace seitenwerk {

namespace {

TEST(TerminalProgressTest, RedrawsInPlaceAndClearsItsLine) {
  std::ostringstream out;
  TTerminalProgress bar(out, 10);
  bar.Start(4);
  bar.Step();
  bar.Step();
  EXPECT_EQ(out.str(), "\r[          ] 0/4\r[##        ] 1/4\r[#####     ] 2/4");
  bar.Step();
  bar.Step();
  bar.Step();  // one step too many stays at the end
  EXPECT_TRUE(out.str().ends_with("\r[##########] 4/4\r[##########] 4/4"));
  out.str("");
  bar.Finish();
  EXPECT_EQ(out.str(), "\r" + std::string(16, ' ') + "\r");

  // Wider totals keep the counter's width fixed, so the line never shrinks while it runs.
  out.str("");
  bar.Start(12);
  bar.Step();
  EXPECT_EQ(out.str(), "\r[          ]  0/12\r[          ]  1/12");
}

}  // namespace

}  // namespace seitenwerk
