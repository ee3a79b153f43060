#pragma once
// The answers fontconfig gives the font system, asked once per process and read by every engine
// and thread: face matches, the faces and character sets of a family, the installed family
// lists, stand-in faces for characters and faces for code pages; and beside them the hinted
// advances the font system measured with FreeType. A question goes to fontconfig (or FreeType)
// only when the table has no answer for it.
//
// The table is kept on disk between runs, so that a run that asks only questions asked before
// never loads fontconfig's configuration. The file is font-answers.v1 in the folder that
// SEITENWERK_FONT_CACHE names when it holds an absolute path, else in $XDG_CACHE_HOME/seitenwerk
// (~/.cache/seitenwerk). Any other value of SEITENWERK_FONT_CACHE ("off") keeps the answers in
// memory only. The file is read when the table is first used and trusted only while its stamp
// is current (FontconfigStamp.h); when the process has found new answers, it is written again at
// exit, with the answers other processes have written under the same stamp meanwhile. A folder
// that cannot be written leaves the answers in memory, silently.

#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>

#include "platform/text/FontAnswerSet.h"
#include "platform/text/Fontconfig.h"
#include "platform/text/FontconfigStamp.h"

namespace seitenwerk {

class TFontAnswers {
public:
  // A table kept in the file (in memory only for an empty name), filled from it when the file's
  // stamp is current.
  explicit TFontAnswers(std::string fileName);
  // Saves.
  ~TFontAnswers();
  TFontAnswers(const TFontAnswers&) = delete;
  TFontAnswers& operator=(const TFontAnswers&) = delete;

  // Answers are kept for the table's life and never change once kept, so that the two below hand
  // out references to them: a long family list is read in place, not copied per question.

  // The answer to a question that fontconfig answers: from the table, else asked once, in a
  // fontconfig session (`ask` calls fontconfig itself and takes no other lock).
  template <class TMap>
  const typename TMap::mapped_type& FontconfigAnswer(TMap TFontAnswerSet::*answers,
                                                     const typename TMap::key_type& question,
                                                     const std::function<typename TMap::mapped_type()>& ask);
  // The answer to a question whose finding takes other locks or sessions of its own: threads
  // that ask at once may both find it; the first answer kept stands.
  template <class TMap>
  const typename TMap::mapped_type& Answer(TMap TFontAnswerSet::*answers, const typename TMap::key_type& question,
                                           const std::function<typename TMap::mapped_type()>& find);

  bool FilledFromFile() const { return FFilledFromFile; }
  TFontAnswerSet Answers() const;
  // Writes the file when answers were found since it was read or written.
  void Save();

private:
  // Null when the table has no answer.
  template <class TMap>
  const typename TMap::mapped_type* Find(TMap TFontAnswerSet::*answers, const typename TMap::key_type& question) const;
  template <class TMap>
  const typename TMap::mapped_type& Keep(TMap TFontAnswerSet::*answers, const typename TMap::key_type& question,
                                         typename TMap::mapped_type answer);

  const std::string FFileName;
  mutable std::shared_mutex FLock;
  TFontAnswerSet FAnswers;
  bool FChanged = false;
  bool FFilledFromFile = false;
  std::optional<TFontconfigStamp> FFileStamp;  // of the file the table was filled from
};

// The file the environment names for the process's table; empty when it is off.
std::string FontAnswersFileName();
// The process's table.
TFontAnswers& FontAnswers();

// A kept answer is read outside the lock: inserting other answers moves no map node and writes
// no kept value.
template <class TMap>
const typename TMap::mapped_type* TFontAnswers::Find(TMap TFontAnswerSet::*answers,
                                                    const typename TMap::key_type& question) const {
  const std::shared_lock guard(FLock);
  const TMap& map = FAnswers.*answers;
  const auto found = map.find(question);
  return found == map.end() ? nullptr : &found->second;
}

template <class TMap>
const typename TMap::mapped_type& TFontAnswers::Keep(TMap TFontAnswerSet::*answers,
                                                     const typename TMap::key_type& question,
                                                     typename TMap::mapped_type answer) {
  const std::unique_lock guard(FLock);
  const auto [kept, added] = (FAnswers.*answers).emplace(question, std::move(answer));
  FChanged = FChanged || added;
  return kept->second;
}

template <class TMap>
const typename TMap::mapped_type& TFontAnswers::FontconfigAnswer(
    TMap TFontAnswerSet::*answers, const typename TMap::key_type& question,
    const std::function<typename TMap::mapped_type()>& ask) {
  if (const auto* known = Find(answers, question)) return *known;
  const TFontconfigSession session;
  // Another thread may have asked while this one waited for the session.
  if (const auto* known = Find(answers, question)) return *known;
  typename TMap::mapped_type answer = ask();
  return Keep(answers, question, std::move(answer));
}

template <class TMap>
const typename TMap::mapped_type& TFontAnswers::Answer(TMap TFontAnswerSet::*answers,
                                                       const typename TMap::key_type& question,
                                                       const std::function<typename TMap::mapped_type()>& find) {
  if (const auto* known = Find(answers, question)) return *known;
  return Keep(answers, question, find());
}

}  // namespace seitenwerk
