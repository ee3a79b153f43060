#pragma once
// A reference to an indirect object. Object numbers travel as this type, never as bare ints, so
// a count, an offset or an index cannot be written where a reference belongs.

#include <compare>
#include <string>

namespace seitenwerk {

class TPdfObjRef {
public:
  constexpr TPdfObjRef() = default;
  constexpr explicit TPdfObjRef(int number) : FNumber(number) {}

  constexpr int Number() const { return FNumber; }
  // False for the default value: no object has been allocated yet.
  constexpr bool Assigned() const { return FNumber > 0; }

  friend constexpr bool operator==(TPdfObjRef, TPdfObjRef) = default;
  friend constexpr auto operator<=>(TPdfObjRef, TPdfObjRef) = default;

private:
  int FNumber = 0;
};

// Object numbers that are the same in every file.
inline constexpr TPdfObjRef kCatalogObj{1};
inline constexpr TPdfObjRef kPageTreeObj{2};
inline constexpr TPdfObjRef kDocInfoObj{3};
inline constexpr TPdfObjRef kProcSetObj{4};
inline constexpr TPdfObjRef kResourcesObj{5};

// "N 0 obj"
std::string FormatObjHeader(TPdfObjRef obj);
// "N 0 R"
std::string FormatObjRef(TPdfObjRef obj);

}  // namespace seitenwerk
