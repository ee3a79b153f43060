// The window driving real conversions: names, failures, the progress bar and a responsive window.
#include <cstdlib>

#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/window/RadioGroup.h"
#include "app/window/Unit1.h"
#include "tests/app/AppFixtures.h"
#include "tests/app/ScriptedDialogs.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using app_fixtures::CopyExample;
using app_fixtures::FilesIn;
using testing_support::TempDir;

struct Window {
  Window() {
    auto scripted = std::make_unique<TScriptedDialogs>();
    Dialogs = scripted.get();
    Form = std::make_unique<TForm1>(std::move(scripted));
  }
  // Lists the pictures, answers the save dialog with fileName, clicks "Konvertieren" and waits
  // until the run has ended.
  void Convert(const std::vector<std::string>& pictures, const std::string& fileName) {
    Form->ListBox1->clear();
    for (const std::string& p : pictures) Form->ListBox1->addItem(QString::fromStdString(p));
    Dialogs->SaveAnswers.push_back(QString::fromStdString(fileName));
    QSignalSpy finished(Form.get(), &TForm1::ConversionFinished);
    Form->Button1Click();
    ASSERT_TRUE(finished.wait(60000));
  }
  TScriptedDialogs* Dialogs;
  std::unique_ptr<TForm1> Form;
};

TEST(WindowRunTest, TheRadioGroupChoosesOneDocumentOrOnePerPicture) {
  TempDir pictures, out;
  // Names beyond ASCII go through the window's strings and back to the file system unchanged.
  const std::vector<std::string> list = {CopyExample(pictures.Path(), "sunset.bmp", "Katze.bmp"),
                                         CopyExample(pictures.Path(), "rings.jpg", "Bäume.jpg")};
  Window w;
  w.Form->RadioGroup1->SetItemIndex(1);
  w.Convert(list, out.File("album.pdf"));
  w.Form->RadioGroup1->SetItemIndex(0);
  w.Convert(list, out.File("Übersicht"));
  EXPECT_EQ(FilesIn(out.Path()),
            (std::set<std::string>{"album.pdf_Katze.bmp.pdf", "album.pdf_Bäume.jpg.pdf", "Übersicht.pdf"}));
  EXPECT_EQ(app_fixtures::PageSizes(out.File("Übersicht.pdf")), (std::vector<std::string>{"240 x 150", "360 x 240"}));
  for (const std::string& name : FilesIn(out.Path())) EXPECT_TRUE(testing_support::QpdfCheck(out.File(name)));
  EXPECT_TRUE(w.Dialogs->Errors.isEmpty());
  EXPECT_TRUE(w.Form->ProgressBar1->isHidden());
}

TEST(WindowRunTest, AMetafileWithACapitalExtensionBecomesVectorContent) {
  TempDir pictures, out;
  Window w;
  w.Convert({CopyExample(pictures.Path(), "diagram.emf", "Drawing.EMF")}, out.File("drawing"));
  const std::string pdf = out.File("drawing.pdf");
  ASSERT_TRUE(testing_support::QpdfCheck(pdf));
  EXPECT_EQ(app_fixtures::PageSizes(pdf), std::vector<std::string>{"360 x 270"});
  EXPECT_EQ(app_fixtures::ImageCount(pdf), 0);
  // The drawing's orange circle and blue bars, where the metafile put them (colours written as
  // fractions may come back one step off).
  const auto page = testing_support::RenderWithMutool(pdf);
  const auto near = [](unsigned a, unsigned b) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return false;
    return true;
  };
  EXPECT_PRED2(near, page.Pixel(410, 210), 0xF0783Cu);
  EXPECT_PRED2(near, page.Pixel(80, 260), 0x5096DCu);
  EXPECT_PRED2(near, page.Pixel(130, 100), 0xE6F0FFu);

  // With "Metafiles als Rastergrafiken" the same drawing becomes one image of the page's size.
  w.Form->CheckBox1->setChecked(true);
  w.Convert({CopyExample(pictures.Path(), "diagram.emf", "Drawing.EMF")}, out.File("raster"));
  const std::string raster = out.File("raster.pdf");
  ASSERT_TRUE(testing_support::QpdfCheck(raster));
  EXPECT_EQ(app_fixtures::PageSizes(raster), std::vector<std::string>{"360 x 270"});
  EXPECT_EQ(app_fixtures::ImageCount(raster), 1);
  const auto image = testing_support::RenderWithMutool(raster);
  EXPECT_PRED2(near, image.Pixel(410, 210), 0xF0783Cu);
  EXPECT_PRED2(near, image.Pixel(80, 260), 0x5096DCu);
}

TEST(WindowRunTest, AnUnreadablePictureShowsItsMessageAndTheNextRunStartsTheBarFromZero) {
  TempDir pictures, out;
  const std::string good = CopyExample(pictures.Path(), "sunset.bmp", "good.bmp");
  const std::string broken = app_fixtures::WriteJunk(pictures.Path(), "broken.bmp");
  Window w;
  w.Form->RadioGroup1->SetItemIndex(1);
  w.Convert({good, broken, good}, out.File("album"));
  ASSERT_EQ(w.Dialogs->Errors.size(), 1);
  EXPECT_FALSE(w.Dialogs->Errors[0].isEmpty());
  // The picture before the broken one is finished and stays; nothing after it was written.
  EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>{"album_good.bmp.pdf"});
  EXPECT_TRUE(testing_support::QpdfCheck(out.File("album_good.bmp.pdf")));
  // The bar stays where the run stopped.
  EXPECT_FALSE(w.Form->ProgressBar1->isHidden());
  EXPECT_EQ(w.Form->ProgressBar1->value(), 1);
  EXPECT_TRUE(w.Form->Button1->isEnabled());

  // A second run counts from 0 to its own number of pictures, then hides the bar.
  QList<int> seen;
  QObject::connect(w.Form->ProgressBar1, &QProgressBar::valueChanged, [&](int v) { seen << v; });
  w.Convert({good, good}, out.File("second"));
  EXPECT_EQ(seen, (QList<int>{0, 1, 2}));
  EXPECT_EQ(w.Form->ProgressBar1->maximum(), 2);
  EXPECT_TRUE(w.Form->ProgressBar1->isHidden());
  EXPECT_EQ(w.Dialogs->Errors.size(), 1);
}

TEST(WindowRunTest, AnEngineFailureShowsTheEnginesMessage) {
  TempDir pictures, out;
  Window w;
  w.Convert({CopyExample(pictures.Path(), "sunset.bmp", "a.bmp")}, out.File("missing/folder/album"));
  EXPECT_EQ(w.Dialogs->Errors,
            QStringList{"File could not be created!\n\nPossible cause: It could be in use by some other application"});
  EXPECT_TRUE(FilesIn(out.Path()).empty());
  EXPECT_TRUE(w.Form->Button1->isEnabled());
}

TEST(WindowRunTest, TheWindowStaysResponsiveWhileKonvertierenAndClosingWaitForTheRun) {
  TempDir pictures, out;
  const std::string picture = CopyExample(pictures.Path(), "rings.jpg", "r.jpg");
  const std::vector<std::string> list(40, picture);
  Window w;
  for (const std::string& p : list) w.Form->ListBox1->addItem(QString::fromStdString(p));
  w.Dialogs->SaveAnswers = {QString::fromStdString(out.File("long")), QString::fromStdString(out.File("x"))};
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (w.Form->Running()) ++ticks;
  });
  timer.start(1);
  QSignalSpy finished(w.Form.get(), &TForm1::ConversionFinished);
  w.Form->Button1Click();
  EXPECT_TRUE(w.Form->Running());
  EXPECT_FALSE(w.Form->Button1->isEnabled());
  // A second click while the run goes on starts nothing; closing waits for the run's end.
  w.Form->Button1Click();
  EXPECT_EQ(w.Dialogs->SaveCalls, 1);
  w.Form->show();
  EXPECT_FALSE(w.Form->close());
  EXPECT_TRUE(w.Form->isVisible());
  ASSERT_TRUE(finished.wait(120000));
  EXPECT_FALSE(w.Form->isVisible());
  // Events were handled while the run went on.
  EXPECT_GT(ticks, 0);
  EXPECT_FALSE(w.Form->Running());
  EXPECT_TRUE(w.Form->Button1->isEnabled());
  EXPECT_EQ(app_fixtures::PageSizes(out.File("long.pdf")).size(), 40u);
  EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>{"long.pdf"});
}

}  // namespace

}  // namespace seitenwerk
