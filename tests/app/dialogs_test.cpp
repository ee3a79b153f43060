/*
 * Tests how filter strings become Qt name filters, and the open and save dialogs built from such
 * strings. The open dialog is really shown on a temporary folder and its list is read through the
 * view's model, so the names compared are those a user would see. The save dialog is only created
 * and asked for its settings.
 */
#include <fstream>

#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

#include "app/window/Dialogs.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

using testing_support::TempDir;

const QString kOpenFilter = "ImageFiles(*.bmp;*.jpg;*.wmf;*.emf)|*.bmp;*.jpg;*.wmf;*.emf";
const QString kSaveFilter = "Adobe PDF Files (*.pdf)|*.pdf";

TEST(FileDialogTest, FiltersBecomeQtNameFilters) {
  // The description keeps its own bracketed pattern and the real one is appended, so *.pdf stands
  // there twice.
  EXPECT_EQ(QtNameFilters(kSaveFilter), QStringList{"Adobe PDF Files (*.pdf) (*.pdf)"});
  EXPECT_EQ(QtNameFilters("A|*.a; *.b1|B|x*"), (QStringList{"A (*.a *.b1)", "B (x*)"}));
}

// The real open dialog, pointed at a folder, lists the pictures whatever the case of their
// extensions, and nothing else.
TEST(FileDialogTest, OpenDialogOffersPicturesWithCapitalExtensions) {
  TempDir dir;
  for (const char* name : {"Drawing.EMF", "cat.bmp", "Photo.Jpg", "old.wmf", "notes.txt", "scan.png"})
    std::ofstream(dir.File(name)) << "x";
  const auto dialog = CreateOpenDialog(nullptr, kOpenFilter);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
  dialog->setDirectory(QString::fromStdString(dir.Path().string()));
  dialog->show();
  auto* view = dialog->findChild<QListView*>("listView");
  ASSERT_NE(view, nullptr);
  QStringList shown;
  const auto listed = [&] {
    shown.clear();
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
      shown << model->index(row, 0, view->rootIndex()).data().toString();
    // This sort is case-sensitive, so capitals come first: Photo.Jpg before cat.bmp.
    shown.sort();
    return shown.size() == 4;
  };
  // Qt reads the folder in the background, so qWaitFor keeps the event loop running and calls
  // listed again until four names show or five seconds pass.
  EXPECT_TRUE(QTest::qWaitFor(listed, 5000)) << shown.join(", ").toStdString();
  EXPECT_EQ(shown, (QStringList{"Drawing.EMF", "Photo.Jpg", "cat.bmp", "old.wmf"}));
  // The user sees the filter's description as written.
  auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->itemText(0), "ImageFiles(*.bmp;*.jpg;*.wmf;*.emf)");

  const auto save = CreateSaveDialog(nullptr, kSaveFilter);
  EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_TRUE(save->defaultSuffix().isEmpty());
  EXPECT_TRUE(save->testOption(QFileDialog::DontConfirmOverwrite));
}

}  // namespace

}  // namespace seitenwerk
