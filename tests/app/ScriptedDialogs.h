#pragma once
// Dialogs that answer from a script and record what they were asked, for driving the window.

#include <deque>
#include <optional>

#include "app/window/Dialogs.h"

namespace seitenwerk {

class TScriptedDialogs : public TDialogs {
public:
  // Each answer is used once; a missing answer, like nullopt, cancels the dialog.
  std::deque<std::optional<QStringList>> OpenAnswers;
  std::deque<std::optional<QString>> SaveAnswers;
  int OpenCalls = 0;
  int SaveCalls = 0;
  QString LastOpenFilter, LastSaveFilter, LastOpenFolder;
  QStringList Errors;

  bool ExecuteOpen(QWidget*, const QString& filter, const QString& folder, QStringList& files) override {
    ++OpenCalls;
    LastOpenFilter = filter;
    LastOpenFolder = folder;
    return Answer(OpenAnswers, files);
  }
  bool ExecuteSave(QWidget*, const QString& filter, QString& fileName) override {
    ++SaveCalls;
    LastSaveFilter = filter;
    return Answer(SaveAnswers, fileName);
  }
  void ShowError(QWidget*, const QString& message) override { Errors << message; }

private:
  template <typename T>
  static bool Answer(std::deque<std::optional<T>>& answers, T& out) {
    if (answers.empty()) return false;
    std::optional<T> answer = std::move(answers.front());
    answers.pop_front();
    if (!answer) return false;
    out = *answer;
    return true;
  }
};

}  // namespace seitenwerk
