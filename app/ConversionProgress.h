#pragma once
// How a conversion run reports its progress: the window's progress bar, a bar on a terminal, or
// nothing at all.

#include <cstddef>
#include <iosfwd>

namespace seitenwerk {

class TConversionProgress {
public:
  virtual ~TConversionProgress() = default;
  // A run of count pictures begins: show the indicator at 0 of count.
  virtual void Start(int count) = 0;
  // One picture is finished.
  virtual void Step() = 0;
  // The run ended normally: hide the indicator. A failed run does not call it.
  virtual void Finish() = 0;
};

// For callers that show no progress.
class TSilentProgress : public TConversionProgress {
public:
  void Start(int) override {}
  void Step() override {}
  void Finish() override {}
};

// A one-line bar for a terminal, redrawn in place with a carriage return:
// "[##########          ]  5/10". Finish clears the line.
class TTerminalProgress : public TConversionProgress {
public:
  explicit TTerminalProgress(std::ostream& out, int width = 40) : FOut(out), FWidth(width) {}
  void Start(int count) override;
  void Step() override;
  void Finish() override;

private:
  void Draw();
  std::ostream& FOut;
  int FWidth;
  int FMax = 0;
  int FPosition = 0;
  std::size_t FLineLength = 0;
};

}  // namespace seitenwerk
