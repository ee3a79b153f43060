#pragma once
// A captioned group of radio buttons laid out in columns, one of which is selected by index.

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

namespace seitenwerk {

class TRadioGroup : public QGroupBox {
  Q_OBJECT
public:
  TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);
  // Index of the selected item, -1 when none is.
  int ItemIndex() const;
  void SetItemIndex(int index);
  QRadioButton* Button(int index) const { return FButtons.at(index); }
  int Count() const { return static_cast<int>(FButtons.size()); }

private:
  QList<QRadioButton*> FButtons;
};

}  // namespace seitenwerk
