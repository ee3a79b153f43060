#pragma once
// The memory a picture may spend on bitmaps whose data does not prove their size: RLE bitmaps
// (an end-of-bitmap marker can stand for any area) and JPEG or PNG files inside bitmap records
// (a few bytes can declare any size). Such a bitmap is charged before it is decoded; a picture
// whose charges exceed the budget fails with a clear message instead of exhausting memory.

#include <cstdint>
#include <string>

namespace seitenwerk {

// The budget in bytes: a setting for the whole program, 256 MiB unless changed. Values below
// one byte are refused (EInvalidGraphicOperation).
std::int64_t PictureMemoryBudget();
void SetPictureMemoryBudget(std::int64_t bytes);

// While a scope lives, the charges of its thread add up against one budget (one picture's
// decoding); nested scopes share the outermost. Outside a scope each charge stands alone.
class TPictureBudgetScope {
public:
  TPictureBudgetScope();
  ~TPictureBudgetScope();
  TPictureBudgetScope(const TPictureBudgetScope&) = delete;
  TPictureBudgetScope& operator=(const TPictureBudgetScope&) = delete;

private:
  bool FOutermost;
};

// Charges the bytes a bitmap about to be decoded from `what` will take; raises EInvalidGraphic
// naming it when the budget would be exceeded.
void ChargePictureMemory(std::uint64_t bytes, const std::string& what);

}  // namespace seitenwerk
