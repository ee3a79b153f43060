#pragma once
// Records of an enhanced metafile as short lines of text ("RECTANGLE 10 10 50 40"), so that tests
// compare a recording with the drawing it should hold.

#include <span>
#include <string>
#include <vector>

#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

namespace testing_support {

std::string DescribeEmfRecord(const TEmfRecord& record);
// Every record after the header up to and including EOF; raises when the stream is not sound.
std::vector<std::string> DescribeEmf(std::span<const std::uint8_t> emf);

}  // namespace testing_support

}  // namespace seitenwerk
