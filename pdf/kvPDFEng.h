#pragma once
// The component class the converter uses.

#include "pdf/kvExPDFEng.h"

namespace seitenwerk {

class TkvPDFEngine : public TkvExPDFEngine {
public:
  using TkvExPDFEngine::TkvExPDFEngine;
};

}  // namespace seitenwerk
