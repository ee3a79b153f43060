/*
 * Checks the main window's initial look and its button handlers without running a conversion. Each
 * test builds a fresh Window, whose form asks scripted dialogs instead of real ones. A test queues
 * answers in Dialogs, calls the click handlers directly, then compares the list's lines with the
 * call counts and filters the dialogs recorded. Answers have to be queued before the click that
 * uses them up.
 */
#include <filesystem>

#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/window/RadioGroup.h"
#include "app/window/Unit1.h"
#include "tests/app/ScriptedDialogs.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

using testing_support::TempDir;

struct Window {
  Window() {
    auto scripted = std::make_unique<TScriptedDialogs>();
    // Taken before the move below, after which the local pointer is empty; it does not own the
    // dialogs.
    Dialogs = scripted.get();
    Form = std::make_unique<TForm1>(std::move(scripted));
  }
  QStringList Lines() const {
    QStringList lines;
    for (int i = 0; i < Form->ListBox1->count(); ++i) lines << Form->ListBox1->item(i)->text();
    return lines;
  }
  TScriptedDialogs* Dialogs;
  std::unique_ptr<TForm1> Form;
};

TEST(WindowTest, StartsWithTheDesignedControlsTextsAndStates) {
  Window w;
  TForm1& f = *w.Form;
  EXPECT_EQ(f.windowTitle(), "Seitenwerk");
  EXPECT_EQ(f.RadioGroup1->title(), "Dokumenterstellung");
  // An ASSERT, because the next lines dereference Button(0) and Button(1).
  ASSERT_EQ(f.RadioGroup1->Count(), 2);
  EXPECT_EQ(f.RadioGroup1->Button(0)->text(), "Einzelne PDF-Datei");
  EXPECT_EQ(f.RadioGroup1->Button(1)->text(), "Mehrere PDF-Dateien");
  EXPECT_EQ(f.RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(f.Button1->text(), "Konvertieren");
  EXPECT_EQ(f.Button2->text(), QString::fromUtf8("Bild hinzufügen"));
  EXPECT_EQ(f.Button3->text(), "Bild entfernen");
  EXPECT_EQ(f.CheckBox1->text(), "Metafiles als Rastergrafiken");
  EXPECT_FALSE(f.CheckBox1->isChecked());
  EXPECT_TRUE(f.CheckBox1->isEnabled());
  EXPECT_TRUE(f.ProgressBar1->isHidden());
  EXPECT_EQ(f.ListBox1->count(), 0);
  EXPECT_EQ(f.ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(f.Panel2->height(), 65);

  // The controls fit the designed client area; the two radio items sit side by side.
  f.show();
  // Layouts settle when the window is shown, so size and positions are compared only after this.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  EXPECT_EQ(f.size(), QSize(533, 437));
  EXPECT_EQ(f.RadioGroup1->Button(0)->y(), f.RadioGroup1->Button(1)->y());
  EXPECT_LT(f.RadioGroup1->Button(0)->x(), f.RadioGroup1->Button(1)->x());
  // Lines are 13 pixels high.
  f.ListBox1->addItems({"/a.bmp", "/b.bmp"});
  EXPECT_EQ(f.ListBox1->visualItemRect(f.ListBox1->item(0)).height(), 13);
}

TEST(WindowTest, FacesThatAreNotInstalledFallBackToInstalledOnes) {
  Window w;
  TForm1& f = *w.Form;
  const QStringList installed = QFontDatabase::families();
  const std::pair<QWidget*, QString> widgets[] = {
      {&f, "MS Sans Serif"},         {f.ListBox1, "MS Sans Serif"}, {f.RadioGroup1, "Verdana"},
      {f.CheckBox1, "Verdana"},      {f.Button1, "Verdana"},        {f.Button2, "Verdana"},
      {f.Button3, "Verdana"},
  };
  for (const auto& [widget, face] : widgets) {
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_EQ(widget->font().family(), face);
    EXPECT_EQ(widget->font().pixelSize(), 11);
    // A widget's font() keeps the face that was asked for, installed or not; QFontInfo tells which
    // font is really used. Both are checked: the request stays as designed, and the substitute is
    // an installed face of the same 11 pixels.
    const QFontInfo used(widget->font());
    EXPECT_TRUE(installed.contains(used.family())) << used.family().toStdString();
    EXPECT_EQ(used.pixelSize(), 11);
  }
}

TEST(WindowTest, AddingAppendsAbsolutePathsAndRemovingDropsTheSelectedLines) {
  Window w;
  TForm1& f = *w.Form;
  // One answer per click: two pictures, a cancelled dialog, a confirmed but empty choice, and a
  // relative path together with a picture already listed.
  w.Dialogs->OpenAnswers = {QStringList{"/p/b.jpg", "/p/a.bmp"},
                            std::nullopt,
                            QStringList{},
                            QStringList{"rel/c.emf", "/p/b.jpg"}};
  f.Button2Click();
  EXPECT_EQ(w.Dialogs->LastOpenFilter, "ImageFiles(*.bmp;*.jpg;*.wmf;*.emf)|*.bmp;*.jpg;*.wmf;*.emf");
  f.Button2Click();  // cancelled
  f.Button2Click();  // confirmed with nothing chosen
  f.Button2Click();
  EXPECT_EQ(w.Dialogs->OpenCalls, 4);
  const QString relative = QDir::current().absoluteFilePath("rel/c.emf");
  // The relative path is completed from the current directory, and /p/b.jpg appears twice because
  // duplicates are kept.
  EXPECT_EQ(w.Lines(), (QStringList{"/p/b.jpg", "/p/a.bmp", relative, "/p/b.jpg"}));

  f.ListBox1->item(0)->setSelected(true);
  f.ListBox1->item(2)->setSelected(true);
  f.Button3Click();
  EXPECT_EQ(w.Lines(), (QStringList{"/p/a.bmp", "/p/b.jpg"}));
  f.Button3Click();  // nothing selected: nothing removed
  EXPECT_EQ(w.Lines(), (QStringList{"/p/a.bmp", "/p/b.jpg"}));
}

TEST(WindowTest, ConvertingAnEmptyListOrCancellingTheSaveDialogDoesNothing) {
  TempDir dir;
  Window w;
  TForm1& f = *w.Form;
  f.Button1Click();
  // An empty list ends the click before the save dialog is asked for.
  EXPECT_EQ(w.Dialogs->SaveCalls, 0);
  EXPECT_FALSE(f.Running());

  f.ListBox1->addItem(QString::fromStdString(dir.File("missing.bmp")));
  w.Dialogs->SaveAnswers = {std::nullopt};
  f.Button1Click();
  EXPECT_EQ(w.Dialogs->SaveCalls, 1);
  EXPECT_EQ(w.Dialogs->LastSaveFilter, "Adobe PDF Files (*.pdf)|*.pdf");
  EXPECT_FALSE(f.Running());
  // Handles events the click may have posted, so that a late effect would show up in the checks
  // below.
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.ProgressBar1->isHidden());
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  EXPECT_TRUE(w.Dialogs->Errors.isEmpty());
}

}  // namespace

}  // namespace seitenwerk
