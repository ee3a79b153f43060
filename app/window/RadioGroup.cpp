/*
 * Lays out exclusive radio buttons in a grid and addresses them by their position in items, which
 * is also their index in FButtons.
 */
#include "app/window/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace seitenwerk {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 2, 8, 2);
  auto* group = new QButtonGroup(this);
  // Rounds up: 5 items in 2 columns give 3 rows, so item 4 lands in row 1, column 1. columns must
  // be at least 1.
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    group->addButton(button, i);
    // Items run down each column first, then on to the next column.
    layout->addWidget(button, i % rows, i / rows);
    FButtons << button;
  }
}

int TRadioGroup::ItemIndex() const {
  for (int i = 0; i < FButtons.size(); ++i)
    if (FButtons[i]->isChecked()) return i;
  return -1;
}

// An index out of range, -1 included, leaves the current choice as it is.
void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < FButtons.size()) FButtons[index]->setChecked(true);
}

}  // namespace seitenwerk
