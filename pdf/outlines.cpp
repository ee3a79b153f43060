// The document outline (bookmarks): one object per table-of-contents entry, linked to its
// parent, siblings and children, under the outline root.

#include <cstddef>
#include <vector>

#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"

namespace seitenwerk {

namespace {

// Blanks and control characters at both ends removed.
std::string Trimmed(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

struct TkvOutlineChain {
  TPdfObjRef First;
  TPdfObjRef Last;
  int Count = 0;
};

// One chain of siblings being written: its entries, their object numbers (all allocated when the
// chain is opened) and how far writing has got, from the last sibling back to the first.
struct TkvOpenChain {
  TPdfObjRef ParentObjNo;
  bool TopLevel = false;
  std::vector<int> Entries;
  std::vector<TPdfObjRef> ObjNos;
  std::size_t Pending = 0;         // entries not yet written; the next one is Entries[Pending - 1]
  bool ChildrenWritten = false;    // whether the children of that entry are done
  TkvOutlineChain Children;        // and the chain they formed
};

}  // namespace

void TkvCustomPDFEngine::WriteOutlines() {
  const int count = static_cast<int>(FTOCItemList.size());
  // Links by index: first child and next sibling. A parent is always an earlier entry, so the
  // links point forward and the walk below always ends.
  std::vector<int> firstChild(static_cast<std::size_t>(count), -1);
  std::vector<int> nextSibling(static_cast<std::size_t>(count), -1);
  std::vector<int> firstWithParent(static_cast<std::size_t>(count) + 1, -1);  // index: parent + 1
  for (int i = count - 1; i >= 0; --i) {
    const auto index = static_cast<std::size_t>(i);
    firstChild[index] = firstWithParent[index + 1];
    const int parent = FTOCItemList[index]->ParentNode();
    if (parent < -1 || parent >= i) continue;
    nextSibling[index] = firstWithParent[static_cast<std::size_t>(parent + 1)];
    firstWithParent[static_cast<std::size_t>(parent + 1)] = i;
  }

  // Siblings get their numbers before anyone's children; the deepest objects are written first.
  // An explicit stack instead of recursion, so that long or deep outlines cannot exhaust the
  // call stack.
  std::vector<TkvOpenChain> stack;
  auto openChain = [&](int first, TPdfObjRef parentObjNo, bool topLevel) {
    TkvOpenChain chain;
    chain.ParentObjNo = parentObjNo;
    chain.TopLevel = topLevel;
    for (int e = first; e >= 0; e = nextSibling[static_cast<std::size_t>(e)]) {
      chain.Entries.push_back(e);
      chain.ObjNos.push_back(GetNewObjNo());
    }
    chain.Pending = chain.Entries.size();
    stack.push_back(std::move(chain));
  };

  TkvOutlineChain topLevel;
  if (firstWithParent[0] >= 0) openChain(firstWithParent[0], FOutlines, true);
  while (!stack.empty()) {
    TkvOpenChain& chain = stack.back();
    if (chain.Pending == 0) {
      const TkvOutlineChain done{chain.ObjNos.front(), chain.ObjNos.back(), static_cast<int>(chain.ObjNos.size())};
      stack.pop_back();
      (stack.empty() ? topLevel : stack.back().Children) = done;
      continue;
    }
    const std::size_t i = chain.Pending - 1;
    const TkvTOCItem& item = *FTOCItemList[static_cast<std::size_t>(chain.Entries[i])];
    const TPdfObjRef objNo = chain.ObjNos[i];
    if (!chain.ChildrenWritten) {
      chain.ChildrenWritten = true;
      const int child = firstChild[static_cast<std::size_t>(chain.Entries[i])];
      if (child >= 0) {
        openChain(child, objNo, false);  // invalidates `chain`
        continue;
      }
    }

    TPdfDictionary text;
    text.AddHexString("/Title ", EncodeTextString(item.Title(), objNo));
    const std::string url = Trimmed(item.URL());
    const auto pageIndex = static_cast<std::size_t>(item.PageNumber() - 1);
    if (!url.empty()) {
      text.Add("/A ", "<</S /URI /URI<" + HexOfBytes(EncryptString(url, objNo)) + "> >>");
    } else if (item.PageNumber() >= 1 && pageIndex < FPageList.size() && FPageList[pageIndex]) {
      // A destination is in the page's default user space: points, y from the bottom, without
      // the content's input-resolution scaling.
      const TkvPageInfo& page = *FPageList[pageIndex];
      const double x = UnitToNativeX(item.X()) * FPixelToPointMultiplier;
      const double y = page.Height - UnitToNativeY(item.Y()) * FPixelToPointMultiplier;
      text.AddArray("/Dest ", FormatObjRef(page.ObjNo) + " /XYZ " + FormatNumber(x) + " " + FormatNumber(y) + " null");
    }
    text.Add("/Parent ", chain.ParentObjNo);
    if (i > 0) text.Add("/Prev ", chain.ObjNos[i - 1]);
    if (i + 1 < chain.ObjNos.size()) text.Add("/Next ", chain.ObjNos[i + 1]);
    if (chain.Children.Count > 0)
      // Top-level entries open, deeper ones closed.
      text.Add("/First ", chain.Children.First)
          .Add("/Last ", chain.Children.Last)
          .Add("/Count ", chain.TopLevel ? chain.Children.Count : -chain.Children.Count);
    WriteObject(text.EndLine().Text(), objNo, true);
    chain.Children = {};
    chain.ChildrenWritten = false;
    --chain.Pending;
  }

  TPdfDictionary root;
  if (topLevel.Count > 0) root.Add("/First ", topLevel.First).Add("/Last ", topLevel.Last);
  WriteObject(root.Add("/Count ", topLevel.Count).EndLine().Text(), FOutlines, true);
}

}  // namespace seitenwerk
