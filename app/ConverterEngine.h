#pragma once
// The converter's PDF engine with the settings the window's engine component is designed with.
// The window and the command line both convert with such an engine.

#include <memory>

namespace seitenwerk {

class TkvPDFEngine;

// Applies the design-time settings to an engine that was just created.
void ApplyConverterSettings(TkvPDFEngine& engine);
std::unique_ptr<TkvPDFEngine> CreateConverterEngine();

}  // namespace seitenwerk
