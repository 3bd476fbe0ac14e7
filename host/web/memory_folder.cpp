#include "host/web/memory_folder.h"

#include <algorithm>

#include "common/dos_errors.h"

namespace {

using namespace DosError;

char Folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string MemoryFolder::MatchedName(std::string_view name) {
  std::string matched(name);
  std::transform(matched.begin(), matched.end(), matched.begin(), Folded);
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
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(Folded(x)) <
               static_cast<unsigned char>(Folded(y));
      });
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
