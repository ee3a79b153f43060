/*
 * Stores a set of enumeration values as one 64-bit mask, so that union, difference and
 * intersection are single bit operations and copies are cheap. Members turn a value into its mask
 * through Bit, and the operators build their results with FromBits.
 */
#pragma once
// TSet<E>: a set of the values of an enumeration whose ordinals are below 64.

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace seitenwerk {

template <typename E>
class TSet {
  static_assert(std::is_enum_v<E>);

public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E v : values) FBits |= Bit(v);
  }

  constexpr bool Contains(E v) const { return (FBits & Bit(v)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E v) { FBits |= Bit(v); return *this; }
  constexpr TSet& Exclude(E v) { FBits &= ~Bit(v); return *this; }

  constexpr TSet operator+(TSet o) const { return FromBits(FBits | o.FBits); }
  constexpr TSet operator-(TSet o) const { return FromBits(FBits & ~o.FBits); }
  // Intersection: ordinals {0, 1} are mask 3 and {1, 2} are mask 6, which leaves 2, the set {1}.
  constexpr TSet operator*(TSet o) const { return FromBits(FBits & o.FBits); }
  constexpr TSet& operator+=(TSet o) { FBits |= o.FBits; return *this; }
  constexpr TSet& operator-=(TSet o) { FBits &= ~o.FBits; return *this; }
  constexpr bool operator==(const TSet&) const = default;

  constexpr std::uint64_t Bits() const { return FBits; }
  static constexpr TSet FromBits(std::uint64_t bits) { TSet s; s.FBits = bits; return s; }

private:
  // The ordinal must lie in 0 to 63, because a wider shift is undefined.
  static constexpr std::uint64_t Bit(E v) {
    return std::uint64_t{1} << static_cast<unsigned>(static_cast<std::underlying_type_t<E>>(v));
  }
  std::uint64_t FBits = 0;
};

}  // namespace seitenwerk
