#pragma once
// PDFDocEncoding, the single-byte encoding of PDF text strings and of the passwords of the
// standard security handler up to revision 4.

#include <string>

#include "platform/base/Unicode.h"

namespace seitenwerk {

// The PDFDocEncoding bytes of a text. Raises EConvertError naming the first character that has no
// byte in the encoding (the encoding's undefined codes are not used either).
std::string WideToPdfDocEncoding(const WideString& text);

}  // namespace seitenwerk
