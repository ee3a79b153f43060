#pragma once
// The window's list of pictures. Besides the buttons, files and folders can be dropped onto it
// from a file manager (a folder adds its pictures in name order), lines can be dragged into
// another order (the order of the pages), and the Delete key removes the selected lines.

#include <QListWidget>
#include <QStringList>

namespace seitenwerk {

class TPictureList : public QListWidget {
  Q_OBJECT
public:
  explicit TPictureList(QWidget* parent = nullptr);

  // Appends the pictures that the paths name, as absolute paths: a file as it is, a folder as
  // the picture files directly inside it, in name order.
  void AddPaths(const QStringList& paths);

  // The picture files directly inside folder (by extension, in any case), in name order.
  static QStringList PicturesInFolder(const QString& folder);

  // Moves the selected lines, in their order, so that they stand before line row (at the end
  // for count()); they stay selected.
  void MoveSelectedLinesTo(int row);

signals:
  // The Delete key was pressed on the list.
  void DeleteRequested();

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  // True for a drag that carries files from outside the list.
  bool CarriesFiles(const QDropEvent* event) const;
  // The line before which a drop at the event's position goes.
  int DropRow(const QDropEvent* event) const;
};

}  // namespace seitenwerk
