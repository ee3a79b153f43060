#include "app/window/Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QThread>
#include <QVBoxLayout>

#include "app/ConversionProgress.h"
#include "app/ConverterEngine.h"
#include "app/window/Dialogs.h"
#include "app/window/PictureList.h"
#include "app/window/RadioGroup.h"
#include "pdf/kvPDFEng.h"

namespace seitenwerk {

const QString TForm1::OpenDialog1Filter =
    QStringLiteral("ImageFiles(*.bmp;*.jpg;*.wmf;*.emf)|*.bmp;*.jpg;*.wmf;*.emf");
const QString TForm1::SaveDialog1Filter = QStringLiteral("Adobe PDF Files (*.pdf)|*.pdf");

namespace {

// A font by face name and GDI-style height (negative: character height in pixels). Faces that
// are not installed fall back through fontconfig to the closest installed one.
QFont FaceFont(const QString& face, int height) {
  QFont font(face);
  font.setPixelSize(-height);
  return font;
}

// Every line of the list box is 13 pixels high.
class TFixedHeightDelegate : public QStyledItemDelegate {
public:
  TFixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), FHeight(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), FHeight};
  }

private:
  int FHeight;
};

QFrame* NewPanel(const char* name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  return panel;
}

QPushButton* NewButton(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setFont(FaceFont(QStringLiteral("Verdana"), -11));
  button->setFixedSize(113, 25);
  return button;
}

std::string LocalFileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

}  // namespace

// Hands the run's progress, reported on the run's thread, to the progress bar on the window's.
class TForm1::TProgressRelay : public TConversionProgress {
public:
  explicit TProgressRelay(QProgressBar* bar) : FBar(bar) {}
  void Start(int count) override {
    Post([bar = FBar, count] {
      bar->setMaximum(count);
      bar->setValue(0);
      bar->setVisible(true);
    });
  }
  void Step() override {
    Post([bar = FBar] { bar->setValue(bar->value() + 1); });
  }
  void Finish() override {
    Post([bar = FBar] { bar->setVisible(false); });
  }

private:
  template <typename F>
  void Post(F&& f) { QMetaObject::invokeMethod(FBar, std::forward<F>(f), Qt::QueuedConnection); }
  QProgressBar* FBar;
};

TForm1::TForm1() : TForm1(std::make_unique<TQtDialogs>()) {}

TForm1::TForm1(std::unique_ptr<TDialogs> dialogs, QWidget* parent)
    : QWidget(parent), FDialogs(std::move(dialogs)), FEngine(CreateConverterEngine()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Seitenwerk"));
  setFont(FaceFont(QStringLiteral("MS Sans Serif"), -11));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  resize(533, 437);

  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(0);

  Panel2 = NewPanel("Panel2", this);
  Panel2->setFixedHeight(65);
  formLayout->addWidget(Panel2);
  auto* topLayout = new QHBoxLayout(Panel2);
  topLayout->setContentsMargins(8, 4, 8, 4);
  topLayout->setSpacing(12);
  RadioGroup1 = new TRadioGroup(QStringLiteral("Dokumenterstellung"),
                                {QStringLiteral("Einzelne PDF-Datei"), QStringLiteral("Mehrere PDF-Dateien")},
                                2, Panel2);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->setFont(FaceFont(QStringLiteral("Verdana"), -11));
  RadioGroup1->SetItemIndex(0);
  topLayout->addWidget(RadioGroup1);
  // "Konvertieren" with the check box below it, so that the panel fits the window's width.
  auto* actionColumn = new QVBoxLayout;
  actionColumn->setSpacing(4);
  Button1 = NewButton("Button1", QStringLiteral("Konvertieren"), Panel2);
  actionColumn->addWidget(Button1);
  CheckBox1 = new QCheckBox(QStringLiteral("Metafiles als Rastergrafiken"), Panel2);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setFont(FaceFont(QStringLiteral("Verdana"), -11));
  CheckBox1->setChecked(false);
  actionColumn->addWidget(CheckBox1);
  topLayout->addLayout(actionColumn);
  topLayout->addStretch();

  Panel1 = NewPanel("Panel1", this);
  formLayout->addWidget(Panel1, 1);
  auto* listLayout = new QVBoxLayout(Panel1);
  listLayout->setContentsMargins(0, 8, 0, 0);
  listLayout->setSpacing(8);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(8, 0, 8, 0);
  Button2 = NewButton("Button2", QStringLiteral("Bild hinzufügen"), Panel1);
  Button3 = NewButton("Button3", QStringLiteral("Bild entfernen"), Panel1);
  ProgressBar1 = new QProgressBar(Panel1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFixedHeight(17);
  ProgressBar1->setVisible(false);
  buttonRow->addWidget(Button2);
  buttonRow->addWidget(Button3);
  buttonRow->addWidget(ProgressBar1, 1);
  // Keeps the buttons in place while the progress bar is hidden.
  buttonRow->addStretch(0);
  listLayout->addLayout(buttonRow);
  ListBox1 = new TPictureList(Panel1);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setItemDelegate(new TFixedHeightDelegate(13, ListBox1));
  listLayout->addWidget(ListBox1, 1);

  FProgress = std::make_unique<TProgressRelay>(ProgressBar1);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(ListBox1, &TPictureList::DeleteRequested, this, &TForm1::Button3Click);
}

TForm1::~TForm1() {
  // The run uses the engine; it must end before the engine goes.
  if (FWorker) {
    FWorker->wait();
    delete FWorker;
  }
}

void TForm1::Button2Click() {
  QStringList files;
  if (!FDialogs->ExecuteOpen(this, OpenDialog1Filter, FLastOpenFolder, files) || files.isEmpty()) return;
  for (const QString& file : files) ListBox1->addItem(QFileInfo(file).absoluteFilePath());
  FLastOpenFolder = QFileInfo(files.last()).absolutePath();
}

void TForm1::Button3Click() { qDeleteAll(ListBox1->selectedItems()); }

void TForm1::Button1Click() {
  if (ListBox1->count() == 0 || Running()) return;
  QString fileName;
  if (!FDialogs->ExecuteSave(this, SaveDialog1Filter, fileName)) return;

  TConversionJob job;
  for (int i = 0; i < ListBox1->count(); ++i) job.Pictures.push_back(LocalFileName(ListBox1->item(i)->text()));
  job.Mode = RadioGroup1->ItemIndex() == 0 ? TOutputMode::omOneDocument : TOutputMode::omOnePerPicture;
  job.MetafilesAsRaster = CheckBox1->isChecked();
  job.FileName = LocalFileName(fileName);

  // The run goes on its own thread so that the window keeps repainting; "Konvertieren" stays
  // disabled until it has ended, so there is never more than one run.
  Button1->setEnabled(false);
  FFailure.reset();
  FWorker = QThread::create([this, job = std::move(job)] {
    try {
      // Engines for the other threads of one PDF per picture: the window's engine has only the
      // design-time settings, so new engines of the converter are the same.
      RunConversion(*FEngine, job, *FProgress, [](int deflateThreads) -> std::unique_ptr<TkvCustomDocumentEngine> {
        auto engine = CreateConverterEngine();
        engine->Compression().SetThreads(deflateThreads);
        return engine;
      });
    } catch (const std::exception& e) {
      FFailure = e.what();
    }
  });
  connect(FWorker, &QThread::finished, this, &TForm1::RunEnded);
  FWorker->start();
}

void TForm1::RunEnded() {
  FWorker->wait();
  delete FWorker;
  FWorker = nullptr;
  Button1->setEnabled(true);
  if (FFailure) {
    QString message = QString::fromStdString(*FFailure);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FFailure.reset();
    FDialogs->ShowError(this, message);
  }
  emit ConversionFinished();
  if (FCloseWhenDone) close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing in the middle of a run would cut a PDF short; the window closes once the run ends.
  if (Running()) {
    FCloseWhenDone = true;
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace seitenwerk
