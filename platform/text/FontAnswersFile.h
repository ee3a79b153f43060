#pragma once
// Font answers kept on disk: a small versioned file with the stamp of the configuration they
// were found under. A file that is damaged, truncated, of another version or of another program
// reads as no file. Reading checks every length against the bytes left before it reads, so the
// worst a hostile file can do is name font files, which are then opened and checked as usual, or
// give a face wrong widths.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/text/FontAnswerSet.h"
#include "platform/text/FontconfigStamp.h"

namespace seitenwerk {

struct TKeptFontAnswers {
  TFontconfigStamp Stamp;
  TFontAnswerSet Answers;
  bool operator==(const TKeptFontAnswers&) const = default;
};

std::string EncodeFontAnswers(const TKeptFontAnswers& kept);
std::optional<TKeptFontAnswers> DecodeFontAnswers(std::span<const std::uint8_t> bytes);

// nullopt when the file is missing, unreadable or not a valid answers file.
std::optional<TKeptFontAnswers> ReadFontAnswersFile(const std::string& fileName);
// Writes a temporary file beside the target and renames it into place, so that readers and
// concurrent writers only ever see a whole file. Creates the folder. False when anything fails;
// no temporary file is left behind.
bool WriteFontAnswersFile(const std::string& fileName, const TKeptFontAnswers& kept);

}  // namespace seitenwerk
