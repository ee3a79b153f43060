/*
 * Takes one line as the password from a file or the terminal. Both readers trim it the same way,
 * and an empty file or an end of input at the prompt gives an empty string, not an error.
 */
#include "app/PasswordInput.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include <termios.h>
#include <unistd.h>

namespace seitenwerk {

namespace {

// std::getline has already taken the "\n", so only the "\r" of a CRLF line is left: "abc\r"
// becomes "abc".
std::string WithoutLineEnd(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string ReadPasswordFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EPasswordInputError("Cannot read the password file \"" + path + "\": " + std::strerror(errno));
  std::string line;
  std::getline(in, line);
  if (in.bad()) throw EPasswordInputError("Cannot read the password file \"" + path + "\"");
  return WithoutLineEnd(std::move(line));
}

std::optional<std::string> PromptPassword(const std::string& prompt) {
  if (::isatty(STDIN_FILENO) != 1) return std::nullopt;
  termios saved{};
  const bool canHide = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (canHide) {
    termios hidden = saved;
    hidden.c_lflag &= ~tcflag_t(ECHO);
    // ECHONL still echoes the Enter key, so later output starts on a fresh line.
    hidden.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
  }
  std::cerr << prompt << std::flush;
  std::string line;
  std::getline(std::cin, line);
  if (canHide) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return WithoutLineEnd(std::move(line));
}

}  // namespace seitenwerk
