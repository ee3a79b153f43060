/*
 * Appends operands and operators to one growing string, the bound target or the builder's own;
 * each call returns the builder, so calls chain, operands before their operator as PDF expects.
 */
#include "pdf/PdfOperators.h"

#include <charconv>

#include "pdf/PdfFormatting.h"

namespace seitenwerk {

TPdfOperators& TPdfOperators::Number(double value) {
  std::string& out = Out();
  AppendNumber(out, value);
  out += ' ';
  return *this;
}

TPdfOperators& TPdfOperators::Integer(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room.
  char digits[24];
  Out().append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr).append(1, ' ');
  return *this;
}

TPdfOperators& TPdfOperators::Color(TColor color) {
  std::string& out = Out();
  AppendColor(out, color);
  out += ' ';
  return *this;
}

TPdfOperators& TPdfOperators::Name(std::string_view name) {
  Out().append(1, '/').append(name).append(1, ' ');
  return *this;
}

TPdfOperators& TPdfOperators::Op(std::string_view op) {
  Out().append(op).append(1, ' ');
  return *this;
}

TPdfOperators& TPdfOperators::OpLine(std::string_view op) {
  Out().append(op).append("\r\n");
  return *this;
}

TPdfOperators& TPdfOperators::Append(std::string_view text) {
  Out().append(text);
  return *this;
}

}  // namespace seitenwerk
