/*
 * Files pass through memory whole, so a failed encoding leaves an existing target file untouched.
 */
#include "platform/Graphic.h"

#include "platform/Streams.h"

void TGraphic::LoadFromFile(const std::string& fileName) {
  TMemoryStream data;
  data.LoadFromFile(fileName);
  LoadFromStream(data);
}

void TGraphic::SaveToFile(const std::string& fileName) const {
  TMemoryStream data;
  SaveToStream(data);
  data.SaveToFile(fileName);
}
