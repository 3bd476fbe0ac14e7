// The working folder of a program run in the browser: the files that the
// user added to the page, and those that the program creates, in memory.
//
// One flat folder, as a user's folder of downloads is: a name is a file in
// it or nothing. Names are the bytes the program passes; a letter matches
// its capital as on the Windows file systems that the page's users know
// (a and A, é and É, ω and Ω: UTF-8 letters one by one, never one into two),
// and a file keeps the name it was first given. Every
// file that is created or written is reported to an observer, so that the
// page holds the same files while the program runs.
//
// A name leads to a file as a Linux name leads to its inode: a handle holds
// the file itself, so that what the user does to the folder meanwhile
// (takes the file out, puts another in its place, or gives its bytes
// another name) never changes what an open file reads or takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"

class MemoryFolder {
 public:
  // Told of every change as it is made: a file created (or emptied), bytes
  // written at a file's end.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void Created(std::string_view name) = 0;
    virtual void Written(std::string_view name, const std::uint8_t* data,
                         std::size_t size) = 0;
  };

  // The name as the folder matches it: each letter of its UTF-8 made its
  // capital (host/web/upcase_table.inc, and a to z), every byte that is
  // no well-formed UTF-8 as it is. Two names lead to one file when these
  // are equal; the page keys its own copy of the folder by it.
  static std::string MatchedName(std::string_view name);

  // `observer` may be null; it must outlive the folder otherwise.
  explicit MemoryFolder(Observer* observer) : observer_(observer) {}

  // A file the user added: replaces a file of the same name in the folder,
  // not in the handles open on it. Not reported.
  void Put(std::string_view name, const std::uint8_t* data, std::size_t size);
  // A file the user took out of the folder. Its open handles still read
  // its bytes and take more; what they write is no longer reported, since
  // the page's folder has no such file any more.
  void Remove(std::string_view name);
  // The bytes of the file of that name, or null.
  const std::vector<std::uint8_t>* Bytes(std::string_view name) const;
  // The name the file is kept under, or empty.
  std::string StoredName(std::string_view name) const;

  // The DOS calls, with their DOS error numbers: an empty name, or a name
  // that no file has, is file not found (2); a name with a '/' in it (past
  // a leading "./") is path not found (3), since the folder holds no
  // folders; "." and ".." are the folder itself, found as a directory and
  // refused (5) by Open and Create.
  [[nodiscard]] int FindFirst(const char* name, std::uint64_t& size) const;
  [[nodiscard]] int Open(const char* name, FileHandle& handle);
  [[nodiscard]] int Create(const char* name, FileHandle& handle);
  // A file that a handle still writes is held: Create of it is refused
  // (5), and it stays as it is.
  // A handle that is not open is an invalid handle (6); reading a file
  // opened by Create, or writing one opened by Open, is access denied (5).
  [[nodiscard]] int Read(FileHandle handle, std::uint8_t* buffer,
                         std::size_t size, std::size_t& got);
  [[nodiscard]] int Write(FileHandle handle, const std::uint8_t* data,
                          std::size_t size);
  [[nodiscard]] int Close(FileHandle handle);

  std::size_t OpenHandles() const { return handles_.size(); }

 private:
  // Orders names by their matched names.
  struct NameOrder {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  struct File {
    std::string name;  // as first given
    std::vector<std::uint8_t> bytes;
  };
  struct OpenFile {
    std::shared_ptr<File> file;  // in the folder or no longer
    std::size_t position = 0;    // bytes from the start, for reading
    bool writing = false;
  };
  enum class NameKind { File, Folder, Missing, InSubfolder };

  // What a name names, and the name without a leading "./".
  static NameKind Classify(std::string_view name, std::string& plain);
  // The error of Open and Create for a name of that kind, 0 for a file.
  static int OpenError(NameKind kind);
  // Whether `file` is the one that its name leads to in the folder.
  bool InFolder(const std::shared_ptr<File>& file) const;

  Observer* observer_;
  std::map<std::string, std::shared_ptr<File>, NameOrder> files_;
  std::map<FileHandle, OpenFile> handles_;
  FileHandle nextHandle_ = 5;  // 0 to 4 are DOS's standard handles
};
