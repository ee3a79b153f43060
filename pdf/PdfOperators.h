#pragma once
// Builds content-stream text: operands and operators, each followed by one blank unless the
// call says otherwise, with every real number through FormatNumber. The blanks and line ends of
// an existing page stay where they are because each call spells its own separator. Bound to a
// buffer (a page's content), the operators go straight into it, without a string per operator.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Colors.h"

namespace seitenwerk {

class TPdfOperators {
public:
  // Collects the text in a string of its own.
  TPdfOperators() = default;
  // Appends to target, which must outlive the builder.
  explicit TPdfOperators(std::string& target) : FTarget(&target) {}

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

  const std::string& Text() const& { return FTarget ? *FTarget : FText; }
  std::string Text() && { return FTarget ? *FTarget : std::move(FText); }

private:
  std::string& Out() { return FTarget ? *FTarget : FText; }

  std::string FText;
  std::string* FTarget = nullptr;
};

}  // namespace seitenwerk
