#include "host/job_name.h"

#include <cstdint>
#include <cstring>

namespace {

// The length of the UTF-8 character at `text` (1 to 4 bytes), or 0 when
// the bytes there do not decode as one: a stray continuation byte, an
// overlong form, a surrogate or a value past U+10FFFF.
std::size_t CharacterLength(const std::uint8_t* text) {
  const std::uint8_t lead = text[0];
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // A NUL ends the text, and is no continuation byte either.
    if ((text[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (text[i] & 0x3Fu);
  }
  constexpr std::uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < Least[length] || value > 0x10FFFF) return 0;
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  // The C1 controls, U+0080 to U+009F.
  if (value <= 0x9F) return 0;
  return length;
}

// Appends `text` to `name` (of `length` bytes so far) where the whole of
// it fits: whether it did.
bool Append(JobNameText& name, std::size_t& length, const char* text,
            std::size_t size) {
  if (length + size > MostJobNameBytes) return false;
  std::memcpy(name + length, text, size);
  length += size;
  name[length] = '\0';
  return true;
}

// Appends `text` escaped, as far as it fits: whether all of it did.
bool AppendEscaped(JobNameText& name, std::size_t& length, const char* text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  for (std::size_t i = 0; bytes[i] != 0;) {
    const std::size_t character = CharacterLength(bytes + i);
    const bool control = character == 1 && (bytes[i] < 0x20 || bytes[i] == 0x7F);
    if (character == 0 || control) {
      constexpr char Digits[] = "0123456789ABCDEF";
      const char escape[4] = {'\\', 'x', Digits[bytes[i] >> 4],
                              Digits[bytes[i] & 0x0F]};
      if (!Append(name, length, escape, sizeof escape)) return false;
      ++i;
      continue;
    }
    if (!Append(name, length, text + i, character)) return false;
    i += character;
  }
  return true;
}

}  // namespace

void MakeJobName(const char* program, const char* image, JobNameText& name) {
  std::size_t length = 0;
  name[0] = '\0';
  if (!AppendEscaped(name, length, program)) return;
  if (!Append(name, length, " ", 1)) return;
  static_cast<void>(AppendEscaped(name, length, image));
}
