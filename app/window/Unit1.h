#pragma once
// TForm1, the converter window: a list of pictures, the choice between one PDF for all and one
// PDF per picture, the choice to embed metafiles as raster pictures, and "Konvertieren".

#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "app/ConversionRun.h"
#include "app/window/PictureList.h"

class QCheckBox;
class QProgressBar;
class QPushButton;
class QThread;

namespace seitenwerk {
class TDialogs;
class TkvPDFEngine;
class TRadioGroup;

class TForm1 : public QWidget {
  Q_OBJECT
public:
  // The filters of the two file dialogs, in "description|patterns" form.
  static const QString OpenDialog1Filter;
  static const QString SaveDialog1Filter;

  // The window with the real Qt dialogs.
  TForm1();
  // dialogs answers the file dialogs and shows errors (tests script them).
  explicit TForm1(std::unique_ptr<TDialogs> dialogs, QWidget* parent = nullptr);
  ~TForm1() override;

  // "Bild hinzufügen": appends the files chosen in the open dialog, as absolute paths. The
  // dialog starts in the folder of the pictures added last.
  void Button2Click();
  // "Bild entfernen": removes every selected line.
  void Button3Click();
  // "Konvertieren": asks for the PDF name and converts the listed pictures. The run goes on
  // while the window keeps repainting; ConversionFinished is emitted when it has ended.
  void Button1Click();

  // True while a conversion run is going on.
  bool Running() const { return FWorker != nullptr; }

  TkvPDFEngine& kvPDFEngine1() { return *FEngine; }

  QWidget* Panel1 = nullptr;
  QWidget* Panel2 = nullptr;
  TRadioGroup* RadioGroup1 = nullptr;
  QPushButton* Button1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  TPictureList* ListBox1 = nullptr;

signals:
  void ConversionFinished();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  class TProgressRelay;
  void RunEnded();

  std::unique_ptr<TDialogs> FDialogs;
  std::unique_ptr<TkvPDFEngine> FEngine;
  std::unique_ptr<TProgressRelay> FProgress;
  QThread* FWorker = nullptr;
  // Written by the run's thread, read after it has finished.
  std::optional<std::string> FFailure;
  bool FCloseWhenDone = false;
  // The folder of the pictures added last; the open dialog starts there.
  QString FLastOpenFolder;
};

}  // namespace seitenwerk
