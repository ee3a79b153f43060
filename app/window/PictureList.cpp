/*
 * Handles two kinds of drag onto the list, told apart by CarriesFiles. Dropped files go through
 * AddPaths, which appends them at the end wherever they were dropped; the list's own lines go
 * through DropRow and MoveSelectedLinesTo. The Delete key is only signalled: the connected
 * receiver has to remove the lines.
 */
#include "app/window/PictureList.h"

#include <algorithm>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace seitenwerk {

TPictureList::TPictureList(QWidget* parent) : QListWidget(parent) {
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
}

QStringList TPictureList::PicturesInFolder(const QString& folder) {
  QDir dir(folder);
  // QDir matches name filters without regard to case unless told otherwise, so "A.JPG" is found
  // too.
  dir.setNameFilters({"*.bmp", "*.jpg", "*.jpeg", "*.wmf", "*.emf"});
  dir.setFilter(QDir::Files | QDir::Readable);
  dir.setSorting(QDir::Name | QDir::IgnoreCase);
  QStringList pictures;
  for (const QFileInfo& info : dir.entryInfoList()) pictures << info.absoluteFilePath();
  return pictures;
}

void TPictureList::AddPaths(const QStringList& paths) {
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isDir())
      addItems(PicturesInFolder(info.absoluteFilePath()));
    else
      addItem(info.absoluteFilePath());
  }
}

bool TPictureList::CarriesFiles(const QDropEvent* event) const { return event->mimeData()->hasUrls(); }

void TPictureList::dragEnterEvent(QDragEnterEvent* event) {
  if (CarriesFiles(event))
    event->acceptProposedAction();
  else
    QListWidget::dragEnterEvent(event);
}

void TPictureList::dragMoveEvent(QDragMoveEvent* event) {
  if (CarriesFiles(event))
    event->acceptProposedAction();
  else
    QListWidget::dragMoveEvent(event);
}

int TPictureList::DropRow(const QDropEvent* event) const {
  const QPoint position = event->position().toPoint();
  const QModelIndex index = indexAt(position);
  if (!index.isValid()) return count();
  // The lower half of a line drops after it.
  const QRect line = visualRect(index);
  // A line from y 40 to 59 has its centre at 49: a drop at 48 goes before it, at 49 after it.
  return position.y() >= line.center().y() ? index.row() + 1 : index.row();
}

void TPictureList::MoveSelectedLinesTo(int row) {
  QList<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  QList<QListWidgetItem*> moving;
  // Taken from the bottom up, the rows still to come keep their numbers, and each one above the
  // target shifts it up by one. With A B C D and rows 0 and 2 moved to 4, the target falls to 2
  // and the result is B D A C.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (*it < row) --row;
    // takeItem passes ownership here until insertItem gives it back, so every item taken must be
    // inserted again.
    moving.prepend(takeItem(*it));
  }
  for (QListWidgetItem* item : moving) {
    insertItem(row++, item);
    item->setSelected(true);
  }
}

void TPictureList::dropEvent(QDropEvent* event) {
  if (!CarriesFiles(event)) {
    // Lines dragged inside the list change their order, never their number.
    MoveSelectedLinesTo(DropRow(event));
    event->setDropAction(Qt::CopyAction);  // the view must not remove the dragged lines again
    event->accept();
    return;
  }
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  AddPaths(paths);
  event->acceptProposedAction();
}

void TPictureList::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Delete) {
    emit DeleteRequested();
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

}  // namespace seitenwerk
