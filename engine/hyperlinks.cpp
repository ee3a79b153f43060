// Finding web addresses, e-mail addresses and drive paths in a line of text, for back ends that
// turn them into links.

#include <array>
#include <string_view>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

namespace {

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Characters a web or e-mail address extends over.
bool IsAddressChar(char16_t c) {
  return c == u'%' || c == u'&' || c == u'+' || (c >= u'-' && c <= u':') || c == u'=' ||
         (c >= u'?' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z');
}

// Characters of the name before the "@" of an e-mail address.
bool IsMailNameChar(char16_t c) {
  return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'_';
}

// A path ends at white space, a control character or a character no file name may hold.
bool IsPathChar(char16_t c) {
  if (c <= u' ') return false;
  return std::u16string_view(u"<>\"|?*").find(c) == std::u16string_view::npos;
}

bool MatchesAt(const WideString& text, std::size_t at, std::u16string_view marker) {
  if (at + marker.size() > text.size()) return false;
  for (std::size_t i = 0; i < marker.size(); ++i)
    if (Lower(text[at + i]) != marker[i]) return false;
  return true;
}

// Where the run of characters that satisfy `accept` starting at `from` ends.
template <typename Accept>
std::size_t SpanEnd(const WideString& text, std::size_t from, Accept accept) {
  while (from < text.size() && accept(text[from])) ++from;
  return from;
}

// A full stop after an address ends the sentence, not the address.
std::size_t WithoutFinalStops(const WideString& text, std::size_t start, std::size_t end) {
  while (end > start && text[end - 1] == u'.') --end;
  return end;
}

constexpr std::array<std::u16string_view, 4> kWebMarkers{u"www.", u"ftp://", u"http://", u"https://"};

}  // namespace

WideString TkvCustomDocumentEngine::FindHyperlink(const WideString& Text, int& Position) {
  const std::size_t from = Position > 0 ? static_cast<std::size_t>(Position) : 0;
  for (std::size_t at = from; at < Text.size(); ++at) {
    std::size_t start = at;
    std::size_t end = at;
    if (Text[at] == u'@') {
      start = at;
      while (start > from && IsMailNameChar(Text[start - 1])) --start;
      end = WithoutFinalStops(Text, at, SpanEnd(Text, at + 1, IsAddressChar));
      const std::u16string_view domain(Text.data() + at + 1, end - at - 1);
      // Only a name with a dotted domain is an address: "@" alone is often just "at".
      if (start == at || domain.find(u'.') == std::u16string_view::npos) continue;
    } else if (MatchesAt(Text, at, u":\\")) {
      if (at == from || !IsAsciiLetter(Text[at - 1])) continue;
      start = at - 1;
      end = SpanEnd(Text, at + 2, IsPathChar);
      if (end == at + 2) continue;
    } else {
      std::size_t markerLength = 0;
      for (const std::u16string_view marker : kWebMarkers)
        if (MatchesAt(Text, at, marker)) markerLength = marker.size();
      if (markerLength == 0) continue;
      end = WithoutFinalStops(Text, at, SpanEnd(Text, at + markerLength, IsAddressChar));
      if (end <= at + markerLength) continue;
    }
    Position = static_cast<int>(start);
    return Text.substr(start, end - start);
  }
  return {};
}

}  // namespace seitenwerk
