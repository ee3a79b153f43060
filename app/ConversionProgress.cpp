/*
 * Draws the terminal progress bar: Start() and Step() update the position and redraw, and Finish()
 * blanks as many characters as Draw() last wrote.
 */
#include "app/ConversionProgress.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace seitenwerk {

void TTerminalProgress::Start(int count) {
  FMax = std::max(count, 0);
  FPosition = 0;
  Draw();
}

void TTerminalProgress::Step() {
  // The cap keeps the count of blanks in Draw() from going negative.
  FPosition = std::min(FPosition + 1, FMax);
  Draw();
}

void TTerminalProgress::Finish() {
  // Erase the bar so that whatever follows starts on a clean line.
  FOut << '\r' << std::string(FLineLength, ' ') << '\r' << std::flush;
}

void TTerminalProgress::Draw() {
  // Multiplies before dividing: 5 of 10 at width 40 fills 20. An empty run shows a full bar.
  const int filled = FMax > 0 ? FPosition * FWidth / FMax : FWidth;
  const std::string total = std::to_string(FMax);
  std::string position = std::to_string(FPosition);
  position.insert(0, total.size() - std::min(total.size(), position.size()), ' ');
  const std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(FWidth - filled), ' ') + "] " + position +
                           "/" + total;
  FLineLength = line.size();
  FOut << '\r' << line << std::flush;
}

}  // namespace seitenwerk
