#pragma once
// Text layout tests run on fixed metrics, so that every position can be worked out by hand:
// every character is 10 pixels wide and every text 20 pixels high. The test page is 400 × 300
// pixels with margins of 10 and header and footer bands of 20: the content band runs from
// (10, 30) to (390, 270), 240 pixels high.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/TextMeasurement.h"
#include "tests/engine/RecordingEngine.h"

namespace seitenwerk {

namespace engine_test {

class TextLayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetTextMeasurer([](const WideString& text, const TFont&) {
      return TTextSize{static_cast<int>(text.size()) * 10, 20};
    });
  }
  void TearDown() override { SetTextMeasurer(nullptr); }

  static void UseTextPage(RecordingEngine& engine) {
    engine.SetMeasurementUnit(TkvUnitType::muPixels);
    TkvPageSettings& page = engine.Page();
    page.SetPaperSize(TkvPaperSize::Custom);
    page.SetWidth(400);
    page.SetHeight(300);
    page.SetLeftMargin(10);
    page.SetTopMargin(10);
    page.SetRightMargin(10);
    page.SetBottomMargin(10);
    page.SetHeaderHeight(20);
    page.SetFooterHeight(20);
  }

  // The rendered lines as "page:text", in render order.
  static std::vector<std::string> PagesAndTexts(const RecordingEngine& engine) {
    std::vector<std::string> result;
    for (const auto& t : engine.texts) result.push_back(std::to_string(t.page) + ":" + t.text);
    return result;
  }
};

}  // namespace engine_test

}  // namespace seitenwerk
