#pragma once
// Text encodings: UTF-16 wide strings, UTF-8 and the system ANSI code page.

#include <string>
#include <vector>

namespace seitenwerk {

using WideString = std::u16string;

WideString Utf8ToWide(const std::string& utf8);
// Code units of the character at a position: 2 for a surrogate pair, else 1 (texts are cut
// between characters, never inside a pair).
std::size_t CharLengthAt(const WideString& text, std::size_t position);
// The code points of a text: a surrogate pair is one, an unpaired surrogate stands for itself.
std::vector<char32_t> CodePoints(const WideString& text);
std::string WideToUtf8(const WideString& wide);

// The system ANSI code page: Windows-1252 unless set at start-up.
int AnsiCodePage();
// Sets the ANSI code page (a Windows code page number, e.g. 1250 or 1252). Raises EConvertError
// for a code page that cannot be converted and EInvalidGraphicOperation once it is fixed.
void SetAnsiCodePage(int codePage);
// Fixes the code page for the rest of the program's life (the first engine does), so that no
// document changes its encoding half-way.
void LockAnsiCodePage();

// The Windows code page of a font character set (ANSI_CHARSET 1252, RUSSIAN_CHARSET 1251,
// SHIFTJIS_CHARSET 932, OEM_CHARSET 437, …); 0 for DEFAULT_CHARSET, SYMBOL_CHARSET and sets
// that have none, whose meaning the caller decides.
int CodePageOfCharset(int charset);

// Converts with the ANSI code page; characters it lacks become '?'.
std::string WideToAnsi(const WideString& wide);
WideString AnsiToWide(const std::string& ansi);
// Same with an explicit Windows code page.
std::string WideToCodePage(const WideString& wide, int codePage);
WideString CodePageToWide(const std::string& bytes, int codePage);

// Upper-case and case-insensitive comparison (full Unicode case folding).
WideString WideUpperCase(const WideString& s);
WideString WideLowerCase(const WideString& s);
int WideCompareText(const WideString& a, const WideString& b);
std::string Utf8UpperCase(const std::string& s);
int Utf8CompareText(const std::string& a, const std::string& b);

}  // namespace seitenwerk
