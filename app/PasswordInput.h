#pragma once
// How passwords reach the command line without standing in its argument list, where every user
// of the machine could read them: from a file, or typed at a prompt that does not echo.

#include <optional>
#include <string>

#include "platform/base/Exceptions.h"

namespace seitenwerk {

class EPasswordInputError : public Exception {
public:
  using Exception::Exception;
};

// The first line of the file, without its line end (UTF-8). Raises EPasswordInputError.
std::string ReadPasswordFile(const std::string& path);

// Writes the prompt to standard error and reads one line from standard input with echo off;
// nullopt when standard input is not a terminal.
std::optional<std::string> PromptPassword(const std::string& prompt);

}  // namespace seitenwerk
