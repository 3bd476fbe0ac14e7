#include "host/windows/marked_lines.h"

#include <windows.h>

#include "common/platform.h"

namespace {

// The most UTF-8 held for one line before it goes on unended: more than
// any name within Windows' limit takes, in its quotes.
constexpr std::size_t MostHeld = 4 * MostNameUnits + 8;

// `utf8` as UTF-16; a byte that is no UTF-8 becomes U+FFFD.
std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

// `wide` in `codePage`, never by a best-fit mapping: a character that the
// code page lacks is a '?'.
std::string Narrow(std::wstring_view wide, unsigned codePage) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // UTF-8 and a few others take neither flags nor a default character.
  const bool plain = codePage == CP_UTF8 || codePage == CP_UTF7 ||
                     (codePage >= 50220 && codePage <= 57011);
  const DWORD flags = plain ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* const question = plain ? nullptr : "?";
  int n = ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0,
                                question, nullptr);
  if (n <= 0) return std::string(wide.size(), '?');
  std::string narrow(static_cast<std::size_t>(n), '\0');
  n = ::WideCharToMultiByte(codePage, flags, wide.data(), size, narrow.data(),
                            n, question, nullptr);
  narrow.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return narrow;
}

template <typename Text>
Text UpToNul(const Text& text) {
  return text.substr(0, text.find(typename Text::value_type{0}));
}

// Where the last whole UTF-8 character of `text` ends.
std::size_t WholeCharacters(std::string_view text) {
  std::size_t end = text.size();
  for (int back = 1; back <= 3 && end > 0; ++back) {
    const auto byte = static_cast<unsigned char>(text[end - 1]);
    if ((byte & 0xC0) != 0x80) {
      // A lead byte: its character is whole when all its bytes are there.
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3
                                 : byte >= 0xC0 ? 2 : 1;
      return static_cast<std::size_t>(back) >= length ? text.size() : end - 1;
    }
    --end;
  }
  return text.size();
}

}  // namespace

void MarkedLines::GiveLine(std::string_view utf8, std::string& out,
                           bool remembered) {
  const std::wstring wide = Wide(utf8);
  const std::string shown = Narrow(wide, codePage_);
  out += shown;
  if (!remembered || utf8.empty()) return;
  Line& line = lines_[nextLine_];
  nextLine_ = (nextLine_ + 1) % Remembered;
  line.shown = UpToNul(shown);
  line.wide = UpToNul(wide);
}

// Gives every line of what is held that has ended (at a CR or an LF, each
// given as it is); all of it when the input has ended; a line too long for
// any name in part, unremembered.
void MarkedLines::GiveLines(std::string& out, bool ended) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = held_.find_first_of("\r\n", start);
    if (end == std::string::npos) break;
    GiveLine(std::string_view(held_).substr(start, end - start), out, true);
    out += held_[end];
    start = end + 1;
  }
  held_.erase(0, start);
  if (ended) {
    GiveLine(held_, out, true);
    held_.clear();
  } else if (held_.size() > MostHeld) {
    const std::size_t whole = WholeCharacters(held_);
    GiveLine(std::string_view(held_).substr(0, whole), out, false);
    held_.erase(0, whole);
  }
}

void MarkedLines::Take(const std::uint8_t* data, std::size_t size,
                       std::string& out) {
  decoder_.Take(data, size, held_);
  switch (decoder_.Mark()) {
    case InputMark::Undecided:
      return;
    case InputMark::None:
      out += held_;
      held_.clear();
      return;
    case InputMark::Utf8:
    case InputMark::Utf16Le:
    case InputMark::Utf16Be:
      GiveLines(out, false);
      return;
  }
}

void MarkedLines::End(std::string& out) {
  decoder_.End(held_);
  if (decoder_.Mark() == InputMark::None) {
    out += held_;
    held_.clear();
    return;
  }
  GiveLines(out, true);
}

std::wstring_view MarkedLines::WideLineOf(const char* name) const {
  const std::string_view wanted = name;
  for (const Line& line : lines_) {
    if (!line.wide.empty() && line.shown == wanted) return line.wide;
  }
  return {};
}
