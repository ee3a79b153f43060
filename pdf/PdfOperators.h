#pragma once
// Builds content-stream text: operands and operators, each followed by one blank unless the
// call says otherwise, with every real number through FormatNumber. The blanks and line ends of
// an existing page stay where they are because each call spells its own separator.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Colors.h"

namespace seitenwerk {

class TPdfOperators {
public:
  // A real operand with four decimals, then a blank.
  TPdfOperators& Number(double value);
  // An integer operand, then a blank.
  TPdfOperators& Integer(std::int64_t value);
  // "r g b " of a colour (FormatColor).
  TPdfOperators& Color(TColor color);
  // "/name ".
  TPdfOperators& Name(std::string_view name);
  // The operator, then a blank.
  TPdfOperators& Op(std::string_view op);
  // The operator, then CR LF.
  TPdfOperators& OpLine(std::string_view op);
  // Text as it stands.
  TPdfOperators& Append(std::string_view text);

  const std::string& Text() const& { return FText; }
  std::string Text() && { return std::move(FText); }

private:
  std::string FText;
};

}  // namespace seitenwerk
