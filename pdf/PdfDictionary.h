#pragma once
// Builds the entry text of a dictionary as the writer frames it (see TkvPDFObjectWriter::
// WriteObject): keys are written exactly as spelled, separator included ("/Type", "/Length "),
// so that every file keeps its established bytes. A text that ends its entries with EndLine()
// is framed as << … >>; a single-line text is written bare.

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/PdfObjRef.h"

namespace seitenwerk {

class TPdfDictionary {
public:
  TPdfDictionary() = default;
  explicit TPdfDictionary(std::string_view start) : FText(start) {}

  // key followed by value, both as they stand: Add("/Type", "/Page") gives "/Type/Page".
  TPdfDictionary& Add(std::string_view key, std::string_view value);
  TPdfDictionary& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
  TPdfDictionary& Add(std::string_view key, const std::string& value) { return Add(key, std::string_view(value)); }
  // key followed by "N 0 R".
  TPdfDictionary& Add(std::string_view key, TPdfObjRef obj);
  // key followed by the integer in decimal.
  TPdfDictionary& Add(std::string_view key, std::int64_t value);
  TPdfDictionary& Add(std::string_view key, int value) { return Add(key, static_cast<std::int64_t>(value)); }
  // key followed by "<" hexDigits ">": a string in hexadecimal.
  TPdfDictionary& AddHexString(std::string_view key, std::string_view hexDigits);
  // key followed by "[" items "]".
  TPdfDictionary& AddArray(std::string_view key, std::string_view items);
  // key followed by the number with four decimals (FormatNumber).
  TPdfDictionary& AddNumber(std::string_view key, double value);
  // Text without a key (a nested dictionary's brackets, an entry the caller formatted).
  TPdfDictionary& Append(std::string_view text);
  // CR LF: ends an entry line, and marks the text as a dictionary for the writer's framing.
  TPdfDictionary& EndLine() { return Append("\r\n"); }

  const std::string& Text() const& { return FText; }
  std::string Text() && { return std::move(FText); }
  bool Empty() const { return FText.empty(); }

private:
  std::string FText;
};

}  // namespace seitenwerk
