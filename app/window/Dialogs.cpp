/*
 * Builds the open and save dialogs, runs them modally and hands back what the user picked. Both
 * creators pass the filter through QtNameFilters. The Execute methods create a fresh dialog per
 * call and write their output argument only after confirmation, so a cancelled dialog leaves the
 * caller's value alone.
 */
#include "app/window/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "app/Version.h"

namespace seitenwerk {

// "Pictures|*.bmp; *.jpg" becomes "Pictures (*.bmp *.jpg)", the space-separated form Qt expects.
QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList result;
  // Parts go in pairs, so a trailing description without patterns is dropped and an empty filter
  // gives an empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      patterns << p.trimmed();
    // Filling both places in one arg call keeps a "%2" inside the description from being replaced.
    result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
  }
  return result;
}

std::unique_ptr<QFileDialog> CreateOpenDialog(QWidget* parent, const QString& filter) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  // The description already names the patterns.
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setNameFilters(QtNameFilters(filter));
  dialog->setSizeGripEnabled(true);
  return dialog;
}

std::unique_ptr<QFileDialog> CreateSaveDialog(QWidget* parent, const QString& filter) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters(QtNameFilters(filter));
  dialog->setDefaultSuffix(QString());
  dialog->setSizeGripEnabled(true);
  return dialog;
}

bool TQtDialogs::ExecuteOpen(QWidget* parent, const QString& filter, const QString& folder, QStringList& files) {
  // The unique_ptr deletes the dialog on return; QObject then takes it off the parent's child
  // list, so the parent does not delete it again.
  const auto dialog = CreateOpenDialog(parent, filter);
  if (!folder.isEmpty()) dialog->setDirectory(folder);
  if (dialog->exec() != QDialog::Accepted) return false;
  files = dialog->selectedFiles();
  return true;
}

bool TQtDialogs::ExecuteSave(QWidget* parent, const QString& filter, QString& fileName) {
  const auto dialog = CreateSaveDialog(parent, filter);
  if (dialog->exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty()) return false;
  fileName = chosen.first();
  return true;
}

void TQtDialogs::ShowError(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(seitenwerk::ProgramName()), message,
                  QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace seitenwerk
