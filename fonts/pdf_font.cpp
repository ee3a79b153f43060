// Creating a font object, the lookup comparison and the properties that follow from the face.

#include "fonts/kvPDFFont3.h"

namespace seitenwerk {

TkvPDFFont::~TkvPDFFont() = default;

}  // namespace seitenwerk
