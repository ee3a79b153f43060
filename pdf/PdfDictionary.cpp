/*
 * Collects dictionary entries as plain text: the adding methods append to FText in call order and
 * return the object, so calls can be chained. Nothing is escaped or checked for repeated keys;
 * object references and numbers are turned into text first and go through the string_view Add.
 */
#include "pdf/PdfDictionary.h"

#include "pdf/PdfFormatting.h"

namespace seitenwerk {

TPdfDictionary& TPdfDictionary::Add(std::string_view key, std::string_view value) {
  FText += key;
  FText += value;
  return *this;
}

TPdfDictionary& TPdfDictionary::Add(std::string_view key, TPdfObjRef obj) { return Add(key, FormatObjRef(obj)); }

TPdfDictionary& TPdfDictionary::Add(std::string_view key, std::int64_t value) {
  return Add(key, std::to_string(value));
}

// hexDigits must already be hexadecimal text, such as HexOfBytes gives.
TPdfDictionary& TPdfDictionary::AddHexString(std::string_view key, std::string_view hexDigits) {
  FText += key;
  FText += '<';
  FText += hexDigits;
  FText += '>';
  return *this;
}

TPdfDictionary& TPdfDictionary::AddArray(std::string_view key, std::string_view items) {
  FText += key;
  FText += '[';
  FText += items;
  FText += ']';
  return *this;
}

TPdfDictionary& TPdfDictionary::AddNumber(std::string_view key, double value) {
  return Add(key, FormatNumber(value));
}

TPdfDictionary& TPdfDictionary::Append(std::string_view text) {
  FText += text;
  return *this;
}

}  // namespace seitenwerk
