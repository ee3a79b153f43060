#pragma once
// Font objects of the PDF writer. A font object's TrueType program (whole or subset) comes from
// TkvTrueTypeSubsetter; the object obtains it only for faces it classified as TrueType.

#include "fonts/TrueTypeSubsetter.h"
#include "fonts/kvClasses3.h"

namespace seitenwerk {

}  // namespace seitenwerk
