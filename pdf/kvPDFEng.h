#pragma once
// The component class the converter uses.

#include "pdf/kvExPDFEng.h"

class TkvPDFEngine : public TkvExPDFEngine {
public:
  using TkvExPDFEngine::TkvExPDFEngine;
};
