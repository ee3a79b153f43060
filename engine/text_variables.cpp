/*
 * Replaces placeholders of the form <%name%> in a text. ReplaceVariables works in passes over
 * Result: page variables if asked for, then dates and times, then document information, and last
 * the names that the FOnCalcVariables handler supplies. Each pass sees what the earlier ones
 * inserted, so their order affects the outcome. Page variables can be left in place and filled in
 * by a later call.
 */
#include <ctime>
#include <string>

#include "engine/kvCstDocEng.h"
#include "platform/base/Clock.h"

namespace seitenwerk {

namespace {

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Placeholders are matched without regard to case; their names are plain ASCII.
std::size_t FindPlaceholder(const WideString& text, const WideString& placeholder, std::size_t from) {
  // An empty placeholder would match at every position and keep ReplaceAll from ending.
  if (placeholder.empty() || text.size() < placeholder.size()) return WideString::npos;
  for (std::size_t pos = from; pos + placeholder.size() <= text.size(); ++pos) {
    std::size_t i = 0;
    while (i < placeholder.size() && FoldAscii(text[pos + i]) == FoldAscii(placeholder[i])) ++i;
    if (i == placeholder.size()) return pos;
  }
  return WideString::npos;
}

// The search goes on behind the inserted value, so a value that contains its own placeholder is
// not expanded again and the loop ends.
void ReplaceAll(WideString& text, const WideString& placeholder, const WideString& value) {
  for (std::size_t pos = FindPlaceholder(text, placeholder, 0); pos != WideString::npos;
       pos = FindPlaceholder(text, placeholder, pos + value.size()))
    text.replace(pos, placeholder.size(), value);
}

// Equal length plus a match at 0 compares the whole name: "pgcnt" is a page variable, "PgCnt2" is
// not.
bool IsPageVariable(const WideString& name) {
  const auto is = [&name](const WideString& page) {
    return name.size() == page.size() && FindPlaceholder(name, page, 0) == 0;
  };
  return is(u"Pg#") || is(u"PgCnt");
}

WideString Decimal(int value) { return Utf8ToWide(std::to_string(value)); }

// The local clock's time in the user's date and time conventions.
WideString FormatNow(const char* format) {
  const TLocalTime now = CurrentLocalTime();
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  time.tm_year = now.Year - 1900;
  time.tm_mon = now.Month - 1;
  time.tm_mday = now.Day;
  time.tm_hour = now.Hour;
  time.tm_min = now.Minute;
  time.tm_sec = now.Second;
  // Normalising fills in the weekday; timegm leaves the fields as given.
  timegm(&time);
  char buffer[256];
  // strftime returns 0 when the result does not fit the buffer, which gives an empty string.
  const std::size_t length = std::strftime(buffer, sizeof buffer, format, &time);
  return Utf8ToWide(std::string(buffer, length));
}

}  // namespace

void TkvCustomDocumentEngine::ReplaceVariables(const WideString& Text, bool ReplacePageVars, WideString& Result) {
  Result = Text;
  if (!FPreferences->CalculateVariables() || Text.empty()) return;
  // This must come first: ReplacePageVariables starts again from Text and would discard
  // replacements already made in Result.
  if (ReplacePageVars) ReplacePageVariables(Text, Result);
  const struct {
    const char16_t* placeholder;
    const char* format;
  } dates[] = {{u"<%ShortDate%>", "%x"}, {u"<%ShortTime%>", "%H:%M"}, {u"<%LongDate%>", "%A, %e %B %Y"},
               {u"<%LongTime%>", "%X"}};
  for (const auto& date : dates)
    if (FindPlaceholder(Result, date.placeholder, 0) != WideString::npos)
      ReplaceAll(Result, date.placeholder, FormatNow(date.format));
  ReplaceAll(Result, u"<%Author%>", FDocInfo->Author());
  ReplaceAll(Result, u"<%Creator%>", FDocInfo->Creator());
  ReplaceAll(Result, u"<%Subject%>", FDocInfo->Subject());
  ReplaceAll(Result, u"<%Title%>", FDocInfo->Title());
  if (!FOnCalcVariables) return;
  std::size_t pos = 0;
  while (true) {
    const std::size_t start = Result.find(u"<%", pos);
    if (start == WideString::npos) return;
    const std::size_t end = Result.find(u"%>", start + 2);
    if (end == WideString::npos) return;
    // A nearer opening inside the pair starts the placeholder instead.
    const std::size_t inner = Result.find(u"<%", start + 2);
    // In "<%a <%b%>" the opening at 0 finds its end at 8, but another opening at 5 lies before it,
    // so the scan restarts there and the name is "b". When there is no inner opening, npos is
    // larger than end and the test fails.
    if (inner < end) {
      pos = inner;
      continue;
    }
    const WideString name = Result.substr(start + 2, end - start - 2);
    // These stay in the text, and pos must move past them or the loop would find them again.
    if (name.empty() || IsPageVariable(name)) {
      pos = end + 2;
      continue;
    }
    // The value starts empty, so a handler that leaves it alone removes the placeholder.
    WideString value;
    FOnCalcVariables(*this, name, value);
    ReplaceAll(Result, u"<%" + name + u"%>", value);
    pos = start + value.size();
  }
}

// Uses the page number and page count held at the time of the call, and does not look at the
// CalculateVariables preference itself.
void TkvCustomDocumentEngine::ReplacePageVariables(const WideString& Text, WideString& Result) {
  Result = Text;
  ReplaceAll(Result, u"<%Pg#%>", Decimal(FCurrentPage));
  ReplaceAll(Result, u"<%PgCnt%>", Decimal(FPageCount));
}

}  // namespace seitenwerk
