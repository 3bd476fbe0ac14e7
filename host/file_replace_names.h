// The names that a replacement makes beside the file it replaces, the same
// on every host: the lock file that two tools take turns by, and the new
// file before it is renamed. Only the hosts' file_replace sources include
// this.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace file_replace {

// The longest name of a folder entry that every file system here takes
// (bytes of UTF-8; Windows counts UTF-16 units, never more).
inline constexpr std::size_t MostNameBytes = 255;

// At most `most` bytes of `name`, never ending inside a UTF-8 character.
inline std::string Shortened(const std::string& name, std::size_t most) {
  if (name.size() <= most) return name;
  std::size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// The lock file's name for the file named `base`: `.BASE.lock`, or for a
// name too long for that, its first bytes and a digest of the whole name, so
// that any name that may exist has a lock of its own.
inline std::string LockName(const std::string& base) {
  const std::string plain = "." + base + ".lock";
  if (plain.size() <= MostNameBytes) return plain;
  std::uint64_t digest = 14695981039346656037ull;  // FNV-1a, 64 bits
  for (const char c : base) {
    digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  constexpr std::string_view Hex = "0123456789abcdef";
  std::string tail = "~";
  for (int shift = 60; shift >= 0; shift -= 4) tail += Hex[(digest >> shift) & 0xF];
  return "." + Shortened(base, 200) + tail + ".lock";
}

// A name for the new file: `.BASE.XXXXXXXXXX.part`, short whatever BASE is;
// it is made exclusively, and another is drawn when it exists.
inline std::string PartName(const std::string& base, std::mt19937_64& random) {
  constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = "." + Shortened(base, 64) + ".";
  for (int i = 1; i <= 10; ++i) name += Letters[random() % Letters.size()];
  return name + ".part";
}

// The endings of the lines that a replacement says, the same on every host.
inline std::string Refused(const std::string& shown, const std::string& why) {
  return shown + " " + why + ": nothing is written";
}
inline std::string InUse(const std::string& shown) {
  return shown + " is in use (another program is writing it): nothing is written";
}
inline std::string Failed(const std::string& shown, bool existed, const std::string& why) {
  return shown + " cannot be written: " + why + "; " +
         (existed ? "it is as it was" : "nothing is written");
}
inline std::string InputChanged(const std::string& shownInput, const std::string& shown) {
  return shownInput + " changed while it was being read: " + shown + " is not written";
}
inline std::string HardLinks(unsigned long links) {
  return "has " + std::to_string(links) + " hard links, and replacing it would split them";
}
inline constexpr const char* Dangling = "is a link to a file that does not exist";
inline constexpr const char* ReadOnly = "is read-only";
inline constexpr const char* EmptyName = "names no file (the name is empty)";

}  // namespace file_replace
