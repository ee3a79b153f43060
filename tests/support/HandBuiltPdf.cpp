/*
 * Builds one string by appending and notes the byte offset at which each object starts, because
 * the cross-reference table and the startxref value written after the objects must point at exact
 * positions in it.
 */
#include "tests/support/HandBuiltPdf.h"

#include <cstdio>

namespace seitenwerk {

namespace testing_support {

std::string HandBuiltPdf(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[24];
    // Ten digits, five digits, the letter and the separators make exactly 20 bytes, the entry size
    // PDF fixes; object 1 follows the 9-byte header, giving 0000000009.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace testing_support

}  // namespace seitenwerk
