#include "host/web/memory_folder.h"

#include "common/utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/dos_errors.h"

namespace {

using namespace DosError;

// Letters whose capital is `delta` away: every `step`-th code point from
// `first` to `last`.
struct UpcaseRun {
  char32_t first;
  char32_t last;
  int step;
  int delta;
};

constexpr UpcaseRun kUpcase[] = {
#include "host/web/upcase_table.inc"
};

char32_t Upcased(char32_t point) {
  if (point >= U'a' && point <= U'z') return point - U'a' + U'A';
  const auto after = std::upper_bound(
      std::begin(kUpcase), std::end(kUpcase), point,
      [](char32_t p, const UpcaseRun& run) { return p < run.first; });
  if (after == std::begin(kUpcase)) return point;
  const UpcaseRun& run = *(after - 1);
  if (point > run.last ||
      (point - run.first) % static_cast<char32_t>(run.step) != 0) {
    return point;
  }
  return static_cast<char32_t>(static_cast<std::int32_t>(point) + run.delta);
}

// The code point of the UTF-8 sequence at `at` in `text`, and its length:
// 0 for a byte that begins no well-formed sequence (a stray byte, a cut or
// overlong sequence, a surrogate), which is then kept as it is.
std::size_t Decoded(std::string_view text, std::size_t at, char32_t& point) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned lead = byte(at);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (byte(at + i) & 0x3F);
  }
  if (point < least || point > 0x10FFFF ||
      (point >= 0xD800 && point <= 0xDFFF)) {
    return 0;
  }
  return length;
}


}  // namespace

std::string MemoryFolder::MatchedName(std::string_view name) {
  std::string matched;
  matched.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    char32_t point = 0;
    const std::size_t length = Decoded(name, at, point);
    if (length == 0) {
      matched.push_back(name[at]);
      ++at;
      continue;
    }
    AppendUtf8(matched, Upcased(point));
    at += length;
  }
  return matched;
}

// Open and Create refuse what names no file: the folder itself, as a
// directory is refused (5), nothing (2) and a file of a subfolder, which
// this flat folder has none of (3).
int MemoryFolder::OpenError(NameKind kind) {
  switch (kind) {
    case NameKind::Folder:
      return AccessDenied;
    case NameKind::Missing:
      return FileNotFound;
    case NameKind::InSubfolder:
      return PathNotFound;
    case NameKind::File:
      return 0;
  }
  return AccessDenied;
}

bool MemoryFolder::NameOrder::operator()(const std::string& a,
                                         const std::string& b) const {
  return MatchedName(a) < MatchedName(b);
}

MemoryFolder::NameKind MemoryFolder::Classify(std::string_view name,
                                              std::string& plain) {
  while (name.size() > 2 && name.substr(0, 2) == "./") name.remove_prefix(2);
  plain.assign(name);
  if (name.empty()) return NameKind::Missing;
  if (name == "." || name == ".." || name == "./") return NameKind::Folder;
  if (name.find('/') != std::string_view::npos) return NameKind::InSubfolder;
  return NameKind::File;
}

bool MemoryFolder::InFolder(const std::shared_ptr<File>& file) const {
  const auto found = files_.find(file->name);
  return found != files_.end() && found->second == file;
}

void MemoryFolder::Put(std::string_view name, const std::uint8_t* data,
                       std::size_t size) {
  std::string key(name);
  files_.erase(key);
  files_.emplace(key, std::make_shared<File>(File{
                          key, std::vector<std::uint8_t>(data, data + size)}));
}

void MemoryFolder::Remove(std::string_view name) {
  files_.erase(std::string(name));
}

const std::vector<std::uint8_t>* MemoryFolder::Bytes(
    std::string_view name) const {
  const auto found = files_.find(std::string(name));
  return found == files_.end() ? nullptr : &found->second->bytes;
}

std::string MemoryFolder::StoredName(std::string_view name) const {
  const auto found = files_.find(std::string(name));
  return found == files_.end() ? std::string() : found->second->name;
}

int MemoryFolder::FindFirst(const char* name, std::uint64_t& size) const {
  size = 0;
  std::string plain;
  switch (Classify(name, plain)) {
    case NameKind::Folder:
      return 0;
    case NameKind::Missing:
      return FileNotFound;
    case NameKind::InSubfolder:
      return PathNotFound;
    case NameKind::File:
      break;
  }
  const auto found = files_.find(plain);
  if (found == files_.end()) return FileNotFound;
  size = found->second->bytes.size();
  return 0;
}

int MemoryFolder::Open(const char* name, FileHandle& handle) {
  handle = -1;
  std::string plain;
  if (const int error = OpenError(Classify(name, plain))) return error;
  const auto found = files_.find(plain);
  if (found == files_.end()) return FileNotFound;
  handle = nextHandle_++;
  handles_[handle] = {found->second, 0, false};
  return 0;
}

int MemoryFolder::Create(const char* name, FileHandle& handle) {
  handle = -1;
  std::string plain;
  if (const int error = OpenError(Classify(name, plain))) return error;
  auto found = files_.find(plain);
  if (found == files_.end()) {
    found = files_.emplace(plain, std::make_shared<File>(File{plain, {}})).first;
  }
  // A file that a handle is writing is held by its run: a second create
  // is refused, as on the other hosts, and leaves it as it is.
  for (const auto& [other, open] : handles_) {
    if (open.writing && open.file == found->second) return AccessDenied;
  }
  // The file itself is emptied, as O_TRUNC empties a file on Linux: a
  // handle that reads it meanwhile has nothing more to read.
  File& file = *found->second;
  file.bytes.clear();
  handle = nextHandle_++;
  handles_[handle] = {found->second, 0, true};
  if (observer_) observer_->Created(file.name);
  return 0;
}

int MemoryFolder::Read(FileHandle handle, std::uint8_t* buffer,
                       std::size_t size, std::size_t& got) {
  got = 0;
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return InvalidHandle;
  if (open->second.writing) return AccessDenied;
  const auto& bytes = open->second.file->bytes;
  // A file emptied since it was opened has nothing left to read.
  const std::size_t position = std::min(open->second.position, bytes.size());
  got = std::min(size, bytes.size() - position);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), got,
              buffer);
  open->second.position = position + got;
  return 0;
}

int MemoryFolder::Write(FileHandle handle, const std::uint8_t* data,
                        std::size_t size) {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return InvalidHandle;
  if (!open->second.writing) return AccessDenied;
  File& file = *open->second.file;
  file.bytes.insert(file.bytes.end(), data, data + size);
  // A file no longer in the folder (taken out, or another put in its
  // place) is the program's alone: the page's file of that name is not it.
  if (observer_ && size > 0 && InFolder(open->second.file)) {
    observer_->Written(file.name, data, size);
  }
  return 0;
}

int MemoryFolder::Close(FileHandle handle) {
  return handles_.erase(handle) == 1 ? 0 : InvalidHandle;
}
