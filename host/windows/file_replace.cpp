/*
 * Writes a whole new content for a file through a second file beside it, which then takes the
 * target's name in one step. ReplaceWhole builds a Replacement and runs its steps in a fixed
 * order: resolve the target, wait for the lock, test that the target may be written, write and
 * flush the new file, compare the input's stamp, swap. Each step returns an empty string to go on
 * or a message that ends the run. The steps share the resolved path, whether it existed, the lock
 * handle and the new file's name; the destructor clears up whatever a failed step leaves. StampOf
 * serves both the caller, before the work, and the comparison just before the swap.
 */
#include "host/file_replace.h"

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "common/shown_text.h"
#include "host/file_replace_names.h"

namespace {

using namespace file_replace;

std::wstring Wide(const std::string& text) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here. The
  // first call below only measures and the second fills; as the length is passed explicitly, no
  // ending null is counted: the two bytes of é give a length of 1.
  if (text.empty()) return {};
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                           static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                        length, nullptr, nullptr);
  return text;
}

// The full path of `name` by Windows' own name rules, with `\\?\` before it
// when it is longer than MAX_PATH.
std::wstring FullPath(const std::wstring& name) {
  const DWORD length = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  // When Windows cannot resolve the name it goes on unchanged, and the caller's open reports the
  // error.
  if (length == 0) return name;
  std::wstring full(length, L'\0');
  // The measuring call counts the ending null and this one does not: for C:\a they give 5 and 4,
  // so the resize drops the null.
  const DWORD got = ::GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
  full.resize(got);
  // A path of 259 characters still fits MAX_PATH (260) with its null; from 260 on it needs the
  // prefix. One that already begins with two backslashes, a network or prefixed path, is left
  // alone, since the prefix put before it would not give a valid name.
  if (full.size() < MAX_PATH || full.rfind(L"\\\\", 0) == 0) return full;
  return L"\\\\?\\" + full;
}

// Windows' own words for error `error`, without the line end.
std::string Reason(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence the
  // cast and the LocalFree. IGNORE_INSERTS is needed because no arguments are passed for
  // placeholders such as %1.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 ? std::wstring(text, length) : L"";
  if (text != nullptr) ::LocalFree(text);
  // The final full stop goes too, so that the words can end a longer message: "Access is denied."
  // and its line end become "Access is denied".
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  if (words.empty()) return "Windows error " + std::to_string(error);
  return ShownName(Narrow(words));
}

// True when another opening of the file, or a lock on part of it, stands in the way; callers
// report this as a file in use rather than as a failure.
bool IsSharing(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Owns one file handle and closes it once; it cannot be copied, because two owners would close the
// same handle twice.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = handle;
  }
  bool Open() const { return h != INVALID_HANDLE_VALUE; }
};

// The folder part of a full path and its last part.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}
std::wstring BaseOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Good for one Run. The bytes and the input stamp are borrowed, so both must outlive it.
class Replacement {
 public:
  Replacement(const std::string& out, std::span<const std::uint8_t> bytes,
              const FileStamp* input)
      : out_(out), shown_(ShownName(out)), bytes_(bytes), input_(input),
        random_(std::random_device{}()) {}

  // A name still in part_ means that the new file was made but not put in place. The body runs
  // before the members are destroyed, so the file is deleted while lock_ still holds the turn.
  ~Replacement() {
    if (!part_.empty()) ::DeleteFileW(part_.c_str());
  }

  std::string Run() {
    if (std::string why = FindTarget(); !why.empty()) return why;
    if (std::string why = TakeTurn(); !why.empty()) return why;
    if (std::string why = CheckOut(); !why.empty()) return why;
    if (std::string why = WriteNew(); !why.empty()) return why;
    // Compared after the slow writing and right before the swap, so that a change to the input
    // during the writing is noticed too. An input that can no longer be opened counts as changed.
    if (input_ != nullptr) {
      const std::optional<FileStamp> now = StampOf(input_->name);
      if (!now || !(*now == *input_)) return InputChanged(ShownName(input_->name), shown_);
    }
    return PutInPlace();
  }

 private:
  std::string Refused(const std::string& why) const {
    return file_replace::Refused(out_.empty() ? std::string("OUT") : shown_, why);
  }
  std::string Failed(const std::string& what, DWORD error) const {
    return file_replace::Failed(shown_, exists_, what + Reason(error));
  }

  // What the file open in `file` is, refused when it is no plain file of
  // its own that may be written.
  std::string RefusalOf(HANDLE file) const {
    const DWORD type = ::GetFileType(file);
    if (type == FILE_TYPE_CHAR) return Refused("is a device");
    if (type == FILE_TYPE_PIPE) return Refused("is a FIFO (a named pipe)");
    if (type != FILE_TYPE_DISK) return Refused("is not a regular file");
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(file, &info)) return Failed("", ::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Refused("is a folder");
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return Refused(ReadOnly);
    // The swap puts another file under this one name; the other hard links would go on leading to
    // the old bytes.
    if (info.nNumberOfLinks > 1) return Refused(HardLinks(info.nNumberOfLinks));
    return "";
  }

  // The file that OUT names (a link's target, by the handle's final path)
  // and whether it exists; a kind of file that is refused is refused here.
  std::string FindTarget() {
    if (out_.empty()) return Refused(EmptyName);
    target_ = FullPath(Wide(out_));
    // Asking for attributes alone lets the open succeed while another program holds the file, so
    // that CheckOut can judge that later. Without BACKUP_SEMANTICS a folder could not be opened,
    // and so not be named as one.
    Handle file(::CreateFileW(target_.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Open()) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) {
        // The open follows links, while this call looks at the name itself: attributes found here
        // after "not found" there mean a link whose target is missing. With no attributes either,
        // OUT is simply new.
        const DWORD attributes = ::GetFileAttributesW(target_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
          return Refused(Dangling);
        }
        return "";
      }
      if (IsSharing(error)) return InUse(shown_);
      return Failed("", error);
    }
    exists_ = true;
    if (std::string why = RefusalOf(file.h); !why.empty()) return why;
    const DWORD length = ::GetFinalPathNameByHandleW(file.h, nullptr, 0, FILE_NAME_NORMALIZED);
    if (length > 0) {
      std::wstring final(length, L'\0');
      const DWORD got =
          ::GetFinalPathNameByHandleW(file.h, final.data(), length, FILE_NAME_NORMALIZED);
      // On success the count leaves out the null and is below `length`. Otherwise target_ stays
      // the full path. The resolved path matters for a link: the lock, the new file and the swap
      // then all belong to the real file's folder, and the link stays a link.
      if (got > 0 && got < length) {
        final.resize(got);
        target_ = final;
      }
    }
    return "";
  }

  // Waits for any other tool replacing the same file: the lock file beside
  // it, locked whole, gone when its last user closes it.
  std::string TakeTurn() {
    const std::wstring name =
        FolderOf(target_) + L"\\" + Wide(LockName(Narrow(BaseOf(target_))));
    // Access denied is tried again up to 100 times, 10 ms apart, so a folder that really denies
    // access is reported after about a second.
    for (int tries = 1;; ++tries) {
      lock_.Reset(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
      if (lock_.Open()) break;
      const DWORD error = ::GetLastError();
      // A lock file whose last user is closing it is on its way out: the
      // next open makes a new one.
      if (error == ERROR_ACCESS_DENIED && tries <= 100) {
        ::Sleep(10);
        continue;
      }
      return Failed("the lock file beside it cannot be made: ", error);
    }
    // Zeroed, it starts the lock at byte 0. Without LOCKFILE_FAIL_IMMEDIATELY the call waits, with
    // no time limit, until the other holder lets go.
    OVERLAPPED whole = {};
    if (!::LockFileEx(lock_.h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      // A file system without locks: the tool goes on unlocked.
      return "";
    }
    return "";
  }

  // An existing OUT opened as a program opens it (for writing, others may
  // only read): one that a program holds is in use, one that may not be
  // written is read-only.
  std::string CheckOut() {
    if (!exists_) return "";
    Handle file(::CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.Open()) {
      const DWORD error = ::GetLastError();
      if (IsSharing(error)) return InUse(shown_);
      if (error == ERROR_ACCESS_DENIED) return Refused(ReadOnly);
      return Failed("", error);
    }
    // This is a new opening of the path, so its kind is checked again. The handle closes on
    // return; kept open, it would stand in the way of the swap.
    return RefusalOf(file.h);
  }

  std::string WriteNew() {
    const std::wstring folder = FolderOf(target_);
    const std::string base = Narrow(BaseOf(target_));
    Handle file;
    DWORD error = 0;
    // CREATE_NEW never opens an existing file, so a name already taken only costs another random
    // name, 100 at most; any other error ends the tries at once.
    for (int tries = 1; tries <= 100 && !file.Open(); ++tries) {
      const std::wstring name = folder + L"\\" + Wide(PartName(base, random_));
      file.Reset(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file.Open()) {
        // Set only once the file has been made here, so the destructor cannot delete somebody
        // else's file.
        part_ = name;
        break;
      }
      error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (!file.Open()) return Failed("no new file can be made in its folder: ", error);
    std::size_t written = 0;
    while (written < bytes_.size()) {
      // WriteFile takes a 32-bit count, so at most 1 GiB goes at a time: 2.5 GiB goes as 1, 1 and
      // 0.5 when each call takes all it is given. Empty `bytes` skip the loop and give an empty
      // file.
      const DWORD chunk =
          static_cast<DWORD>(std::min<std::size_t>(bytes_.size() - written, 1u << 30));
      DWORD took = 0;
      if (!::WriteFile(file.h, bytes_.data() + written, chunk, &took, nullptr)) {
        return Failed("", ::GetLastError());
      }
      // A write that succeeds but takes nothing would repeat for ever.
      if (took == 0) return Failed("", ERROR_DISK_FULL);
      written += took;
    }
    // The bytes are sent to the disk before the name is switched to them.
    if (!::FlushFileBuffers(file.h)) return Failed("", ::GetLastError());
    // Closed by hand because the destructor would drop an error of the close; the member is
    // cleared first so that it is not closed twice. The file was opened with no sharing, so it
    // must be closed before PutInPlace can move it.
    const HANDLE h = file.h;
    file.h = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(h)) return Failed("", ::GetLastError());
    return "";
  }

  // ReplaceFileW keeps the old file's attributes, access list and streams;
  // a new OUT is moved into place through the cache to the disk.
  std::string PutInPlace() {
    if (exists_) {
      if (!::ReplaceFileW(target_.c_str(), part_.c_str(), nullptr, 0, nullptr, nullptr)) {
        const DWORD error = ::GetLastError();
        if (IsSharing(error) || error == ERROR_UNABLE_TO_REMOVE_REPLACED) return InUse(shown_);
        return Failed("", error);
      }
    } else if (!::MoveFileExW(part_.c_str(), target_.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = ::GetLastError();
      if (IsSharing(error)) return InUse(shown_);
      return Failed("", error);
    }
    // The new file now bears the target's name, so the destructor has nothing to delete.
    part_.clear();
    return "";
  }

  const std::string out_;
  const std::string shown_;
  const std::span<const std::uint8_t> bytes_;
  const FileStamp* input_;
  std::mt19937_64 random_;
  std::wstring target_;
  bool exists_ = false;
  Handle lock_;
  std::wstring part_;
};

}  // namespace

// Gives nothing when the file cannot be opened or queried. The name is kept as passed, so that Run
// can take a second stamp from it.
std::optional<FileStamp> StampOf(const std::string& path) {
  Handle file(::CreateFileW(FullPath(Wide(path)).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Open()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!::GetFileInformationByHandle(file.h, &info)) return std::nullopt;
  FileStamp stamp;
  stamp.name = path;
  stamp.device = info.dwVolumeSerialNumber;
  // Windows gives 64-bit values in two halves: high 1 and low 5 make 4294967301. Widening before
  // the shift keeps the high bits.
  stamp.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.modified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

// Returns an empty string on success, else the message to show; a null `input` skips the
// comparison of stamps.
std::string ReplaceWhole(const std::string& out, std::span<const std::uint8_t> bytes,
                         const FileStamp* input) {
  Replacement replacement(out, bytes, input);
  return replacement.Run();
}

bool StandardOutputIsTerminal() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // NUL is a character device too, but has no console mode, so output sent there does not count as
  // a terminal.
  return output != INVALID_HANDLE_VALUE && output != nullptr &&
         ::GetFileType(output) == FILE_TYPE_CHAR && ::GetConsoleMode(output, &mode);
}
