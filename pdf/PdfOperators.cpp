#include "pdf/PdfOperators.h"

#include "pdf/PdfFormatting.h"

namespace seitenwerk {

TPdfOperators& TPdfOperators::Number(double value) {
  FText += FormatNumber(value);
  FText += ' ';
  return *this;
}

TPdfOperators& TPdfOperators::Integer(std::int64_t value) {
  FText += std::to_string(value);
  FText += ' ';
  return *this;
}

TPdfOperators& TPdfOperators::Color(TColor color) {
  FText += FormatColor(color);
  FText += ' ';
  return *this;
}

TPdfOperators& TPdfOperators::Name(std::string_view name) {
  FText += '/';
  FText += name;
  FText += ' ';
  return *this;
}

TPdfOperators& TPdfOperators::Op(std::string_view op) {
  FText += op;
  FText += ' ';
  return *this;
}

TPdfOperators& TPdfOperators::OpLine(std::string_view op) {
  FText += op;
  FText += "\r\n";
  return *this;
}

TPdfOperators& TPdfOperators::Append(std::string_view text) {
  FText += text;
  return *this;
}

}  // namespace seitenwerk
