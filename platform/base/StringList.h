#pragma once
// TStringList: an ordered list of strings, each with an optional associated object (not owned),
// optionally kept sorted with case-insensitive or case-sensitive lookup. TWideStringList holds
// UTF-16 strings, TStringList UTF-8 byte strings. TList is a plain list of object references.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

template <typename T>
using TList = std::vector<T*>;

enum class TDuplicates { dupIgnore, dupAccept, dupError };

namespace string_list_detail {
inline int Compare(const std::string& a, const std::string& b, bool caseSensitive) {
  if (caseSensitive) return a < b ? -1 : (a > b ? 1 : 0);
  return Utf8CompareText(a, b);
}
inline int Compare(const WideString& a, const WideString& b, bool caseSensitive) {
  if (caseSensitive) return a < b ? -1 : (a > b ? 1 : 0);
  return WideCompareText(a, b);
}
}  // namespace string_list_detail

template <typename S>
class TStringListT {
public:
  struct Entry {
    S String;
    void* Object = nullptr;
  };

  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  const S& Strings(int index) const { return FItems.at(Checked(index)).String; }
  void SetStrings(int index, const S& value) {
    if (FSorted) throw EStringListError("Operation not allowed on sorted list");
    FItems.at(Checked(index)).String = value;
  }
  void* Objects(int index) const { return FItems.at(Checked(index)).Object; }
  template <typename T>
  T* ObjectAs(int index) const { return static_cast<T*>(Objects(index)); }
  void SetObjects(int index, void* object) { FItems.at(Checked(index)).Object = object; }

  bool Sorted() const { return FSorted; }
  void SetSorted(bool sorted) {
    if (sorted && !FSorted) Sort();
    FSorted = sorted;
  }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value) {
    FCaseSensitive = value;
    if (FSorted) Sort();
  }
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates d) { FDuplicates = d; }

  int Add(const S& s) { return AddObject(s, nullptr); }
  int AddObject(const S& s, void* object) {
    if (!FSorted) {
      FItems.push_back({s, object});
      return Count() - 1;
    }
    int index = 0;
    if (Find(s, index)) {
      if (FDuplicates == TDuplicates::dupIgnore) return index;
      if (FDuplicates == TDuplicates::dupError) throw EStringListError("String list does not allow duplicates");
      while (index < Count() && Compare(FItems[static_cast<std::size_t>(index)].String, s) == 0) ++index;
    }
    FItems.insert(FItems.begin() + index, Entry{s, object});
    return index;
  }
  void Insert(int index, const S& s, void* object = nullptr) {
    if (FSorted) throw EStringListError("Operation not allowed on sorted list");
    if (index < 0 || index > Count()) throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    FItems.insert(FItems.begin() + index, Entry{s, object});
  }
  void Delete(int index) { FItems.erase(FItems.begin() + Checked(index)); }
  void Clear() { FItems.clear(); }

  // Index of s (or -1); uses binary search when sorted.
  int IndexOf(const S& s) const {
    if (FSorted) {
      int index = 0;
      return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
      if (Compare(FItems[static_cast<std::size_t>(i)].String, s) == 0) return i;
    return -1;
  }
  int IndexOfObject(const void* object) const {
    for (int i = 0; i < Count(); ++i)
      if (FItems[static_cast<std::size_t>(i)].Object == object) return i;
    return -1;
  }
  // Binary search in a sorted list: true when found; index is the first match or the insert point.
  bool Find(const S& s, int& index) const {
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      const int c = Compare(FItems[static_cast<std::size_t>(mid)].String, s);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
        if (c == 0) found = true;
      }
    }
    index = lo;
    return found;
  }
  void Sort() {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const Entry& a, const Entry& b) { return Compare(a.String, b.String) < 0; });
  }

  const std::vector<Entry>& Items() const { return FItems; }

private:
  int Compare(const S& a, const S& b) const { return string_list_detail::Compare(a, b, FCaseSensitive); }
  std::size_t Checked(int index) const {
    if (index < 0 || index >= Count())
      throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return static_cast<std::size_t>(index);
  }

  std::vector<Entry> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = TDuplicates::dupIgnore;
};

using TStringList = TStringListT<std::string>;
using TWideStringList = TStringListT<WideString>;

// Splits text the way a comma-separated list is read: commas and blanks (any character up to
// the space) separate entries, double quotes group characters (a doubled quote inside quotes
// stands for one quote), empty entries between two commas are kept.
std::vector<std::string> SplitCommaText(const std::string& text);

}  // namespace seitenwerk
