#include <gtest/gtest.h>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

namespace {

struct LinkFinder : TkvCustomDocumentEngine {
  using TkvCustomDocumentEngine::FindHyperlink;
};

// Every link of a text, as the back end walks them: each search starts after the previous link.
std::vector<std::pair<int, std::string>> AllLinks(const std::string& text) {
  const WideString wide = Utf8ToWide(text);
  std::vector<std::pair<int, std::string>> links;
  int position = 0;
  for (;;) {
    const WideString link = LinkFinder::FindHyperlink(wide, position);
    if (link.empty()) break;
    links.emplace_back(position, WideToUtf8(link));
    position += static_cast<int>(link.size());
  }
  return links;
}

using Links = std::vector<std::pair<int, std::string>>;

TEST(FindHyperlinkTest, FindsAddressesAndPathsWhereTheyStandAndEnds) {
  const std::pair<std::string, Links> cases[] = {
      {"see www.example.com/a?b=1&c=%20 now", {{4, "www.example.com/a?b=1&c=%20"}}},
      {"HTTP://Example.ORG/x", {{0, "HTTP://Example.ORG/x"}}},
      {"https://example.org/", {{0, "https://example.org/"}}},
      {"get ftp://files.example.net/pub", {{4, "ftp://files.example.net/pub"}}},
      // The scheme comes first, so the link keeps it.
      {"http://www.example.com", {{0, "http://www.example.com"}}},
      // A sentence's full stop and a closing bracket stay out of the address.
      {"Visit www.example.com.", {{6, "www.example.com"}}},
      {"(www.example.com)", {{1, "www.example.com"}}},
      // Characters outside the address set end it.
      {"www.a.de#top", {{0, "www.a.de"}}},
      {"mail jane.doe-x_1@mail.example.com, please", {{5, "jane.doe-x_1@mail.example.com"}}},
      {"write to a@b.org.", {{9, "a@b.org"}}},
      {"open C:\\Daten\\Bericht 1.txt", {{5, "C:\\Daten\\Bericht"}}},
      {"d:\\x.emf|y", {{0, "d:\\x.emf"}}},
      {"www.a.de and b@c.de and e:\\f", {{0, "www.a.de"}, {13, "b@c.de"}, {24, "e:\\f"}}},
  };
  for (const auto& [text, links] : cases) EXPECT_EQ(AllLinks(text), links) << text;
}

TEST(FindHyperlinkTest, MarkersWithoutAnAddressAreNoLinks) {
  for (const char* text : {"", "meet @ noon", "x@localhost", "@example.com", "www.", "www..", "http://",
                           "ratio 3:\\ 4", ":\\path", "1:\\x", "C:\\", "Grüße an müller@", "www"}) {
    EXPECT_EQ(AllLinks(text), Links{}) << text;
  }
  // A search from a later position skips what lies before it.
  int position = 9;
  EXPECT_EQ(LinkFinder::FindHyperlink(u"www.a.de www.b.de", position), u"www.b.de");
  EXPECT_EQ(position, 9);
  position = 10;
  EXPECT_EQ(LinkFinder::FindHyperlink(u"www.a.de www.b.de", position), u"");
}

}  // namespace

}  // namespace seitenwerk
