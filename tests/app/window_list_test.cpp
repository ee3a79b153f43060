// The picture list of the window: files and folders dropped from a file manager, lines dragged
// into another order, the Delete key, and the folder the open dialog starts in.
#include <filesystem>
#include <fstream>

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "app/window/Unit1.h"
#include "tests/app/ScriptedDialogs.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

using testing_support::TempDir;

struct Window {
  // Ownership of the dialogs moves to the form, so the raw pointer is taken before the move and
  // may be used only while Form lives.
  Window() {
    auto scripted = std::make_unique<TScriptedDialogs>();
    Dialogs = scripted.get();
    Form = std::make_unique<TForm1>(std::move(scripted));
    Form->show();
    // The drag test works out its drop points from item rectangles, so the window has to be laid
    // out and on screen before events are sent.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  QStringList Lines() const {
    QStringList lines;
    for (int i = 0; i < Form->ListBox1->count(); ++i) lines << Form->ListBox1->item(i)->text();
    return lines;
  }
  // Delivers a drag that enters the list and drops mime at point of the list's viewport.
  bool Drop(QMimeData& mime, QPoint point) {
    // Item views receive drag events on their viewport, and visualItemRect uses the same
    // coordinates, so points need no conversion.
    QWidget* viewport = Form->ListBox1->viewport();
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // As in a real drag, a target that refuses the enter event gets no drop.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
  }
  TScriptedDialogs* Dialogs;
  std::unique_ptr<TForm1> Form;
};

QString Touch(const std::filesystem::path& path) {
  // The temporary stream closes at the end of this statement, so the file is complete when its
  // path is returned.
  std::ofstream(path) << "x";
  return QString::fromStdString(path.string());
}

TEST(WindowListTest, DroppedFoldersAddTheirPicturesInNameOrderAndFilesAsTheyAre) {
  TempDir dir;
  const auto folder = dir.Path() / "holiday";
  std::filesystem::create_directories(folder / "inner");
  Touch(folder / "b.BMP");
  Touch(folder / "a.jpg");
  Touch(folder / "c.emf");
  Touch(folder / "notes.txt");
  Touch(folder / "inner" / "deep.bmp");
  const QString single = Touch(dir.Path() / "z.wmf");
  Window w;
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.string())), QUrl::fromLocalFile(single)});
  ASSERT_TRUE(w.Drop(mime, {10, 10}));
  const QString f = QString::fromStdString(folder.string());
  // b.BMP counts as a picture despite its capitals, while notes.txt and inner/deep.bmp are left
  // out: only the folder's own level is read. z.wmf comes last because its URL was second.
  EXPECT_EQ(w.Lines(), (QStringList{f + "/a.jpg", f + "/b.BMP", f + "/c.emf", single}));
}

TEST(WindowListTest, DraggedLinesTakeTheirNewPlaceAndTheDeleteKeyRemovesLines) {
  Window w;
  TPictureList& list = *w.Form->ListBox1;
  list.addItems({"/p/a.bmp", "/p/b.bmp", "/p/c.bmp", "/p/d.bmp"});
  list.item(1)->setSelected(true);
  list.item(2)->setSelected(true);
  std::unique_ptr<QMimeData> mime(list.model()->mimeData(list.selectionModel()->selectedIndexes()));
  // Onto the lower half of the last line: after it.
  const QRect last = list.visualItemRect(list.item(3));
  ASSERT_TRUE(w.Drop(*mime, {last.center().x(), last.bottom() - 1}));
  EXPECT_EQ(w.Lines(), (QStringList{"/p/a.bmp", "/p/d.bmp", "/p/b.bmp", "/p/c.bmp"}));
  // Onto the upper half of the first line: before it.
  const QRect first = list.visualItemRect(list.item(0));
  ASSERT_TRUE(w.Drop(*mime, {first.center().x(), first.top() + 1}));
  EXPECT_EQ(w.Lines(), (QStringList{"/p/b.bmp", "/p/c.bmp", "/p/a.bmp", "/p/d.bmp"}));

  list.clearSelection();
  list.item(0)->setSelected(true);
  list.item(3)->setSelected(true);
  QTest::keyClick(&list, Qt::Key_Delete);
  EXPECT_EQ(w.Lines(), (QStringList{"/p/c.bmp", "/p/a.bmp"}));
}

TEST(WindowListTest, TheOpenDialogStartsInTheFolderOfThePicturesAddedLast) {
  Window w;
  // Each click uses up one answer, and the folder a dialog receives comes from the answers before
  // it. The third, cancelled dialog is there to reveal the folder left by the second; it adds no
  // line.
  w.Dialogs->OpenAnswers = {QStringList{"/data/one/a.bmp"}, QStringList{"/data/two/b.bmp", "/data/two/c.bmp"},
                            std::nullopt};
  w.Form->Button2Click();
  EXPECT_EQ(w.Dialogs->LastOpenFolder, "");
  w.Form->Button2Click();
  EXPECT_EQ(w.Dialogs->LastOpenFolder, "/data/one");
  w.Form->Button2Click();
  EXPECT_EQ(w.Dialogs->LastOpenFolder, "/data/two");
  EXPECT_EQ(w.Lines(), (QStringList{"/data/one/a.bmp", "/data/two/b.bmp", "/data/two/c.bmp"}));
}

}  // namespace

}  // namespace seitenwerk
