#pragma once
// The modal dialogs the converter window runs: choosing pictures, choosing the PDF name and
// showing an error. The window talks to them through TDialogs so that tests can answer them.

#include <memory>

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace seitenwerk {

class TDialogs {
public:
  virtual ~TDialogs() = default;
  // Runs the open dialog in folder (the dialog's default when empty); on confirmation fills files
  // and returns true.
  virtual bool ExecuteOpen(QWidget* parent, const QString& filter, const QString& folder, QStringList& files) = 0;
  // Runs the save dialog; on confirmation fills fileName and returns true.
  virtual bool ExecuteSave(QWidget* parent, const QString& filter, QString& fileName) = 0;
  // Shows an error message and waits until the user dismisses it.
  virtual void ShowError(QWidget* parent, const QString& message) = 0;
};

// Converts a filter in the "description|patterns|description|patterns" form, patterns separated
// by semicolons, into Qt name filters; the description is kept as written.
QStringList QtNameFilters(const QString& filter);

// The dialogs as the user sees them. They are Qt's own widgets on every desktop, because those
// match patterns regardless of case (*.emf offers Drawing.EMF) where native ones may not.
// Open: existing files, several at once. Save: any name, no extension added, no overwrite
// question (an existing file is replaced).
std::unique_ptr<QFileDialog> CreateOpenDialog(QWidget* parent, const QString& filter);
std::unique_ptr<QFileDialog> CreateSaveDialog(QWidget* parent, const QString& filter);

class TQtDialogs : public TDialogs {
public:
  bool ExecuteOpen(QWidget* parent, const QString& filter, const QString& folder, QStringList& files) override;
  bool ExecuteSave(QWidget* parent, const QString& filter, QString& fileName) override;
  void ShowError(QWidget* parent, const QString& message) override;
};

}  // namespace seitenwerk
