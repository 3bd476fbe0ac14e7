#include "host/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "common/shown_text.h"
#include "host/file_replace_names.h"

namespace {

using namespace file_replace;

// Runs a call again for as long as a signal interrupts it.
template <typename Call>
auto Retried(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// A descriptor closed when it goes out of scope: nothing that a close of a
// read-only or already-flushed descriptor reports changes the outcome.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int d) : fd(d) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }
  void Reset(int d = -1) {
    if (fd >= 0) ::close(fd);
    fd = d;
  }
};

std::string Reason(int error) { return std::strerror(error); }

// The folder part of `path` ("." for a bare name) and its last part.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a file that is not a regular file is, for a refusal.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO (a named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One replacement: what it found of OUT, the descriptors it holds, and the
// line that tells the user why it stops.
class Replacement {
 public:
  Replacement(const std::string& out, std::span<const std::uint8_t> bytes,
              const FileStamp* input)
      : out_(out), shown_(ShownName(out)), bytes_(bytes), input_(input),
        random_(std::random_device{}()) {}

  ~Replacement() {
    // A new file that was not renamed goes again; the lock file goes while
    // it is still held, and only if it is still the one at its name.
    if (!partName_.empty()) ::unlinkat(folder_.fd, partName_.c_str(), 0);
    if (lockHeld_) {
      struct stat atName = {};
      struct stat held = {};
      if (::fstatat(folder_.fd, lockName_.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
          ::fstat(lock_.fd, &held) == 0 && SameFile(atName, held)) {
        ::unlinkat(folder_.fd, lockName_.c_str(), 0);
      }
    }
  }

  std::string Run() {
    if (std::string why = FindTarget(); !why.empty()) return why;
    if (std::string why = OpenFolder(); !why.empty()) return why;
    if (std::string why = TakeTurn(); !why.empty()) return why;
    if (std::string why = HoldOut(); !why.empty()) return why;
    if (std::string why = WriteNew(); !why.empty()) return why;
    if (std::string why = CheckInput(); !why.empty()) return why;
    return PutInPlace();
  }

 private:
  std::string Refused(const std::string& why) const {
    return file_replace::Refused(out_.empty() ? std::string("OUT") : shown_, why);
  }

  std::string Failed(const std::string& what, int error) const {
    return file_replace::Failed(shown_, exists_, what + Reason(error));
  }

  // A refusal of what `info` shows, or "".
  std::string RefusalOf(const struct stat& info) const {
    if (!S_ISREG(info.st_mode)) return Refused(std::string("is ") + KindOf(info.st_mode));
    if (info.st_nlink > 1) {
      return Refused(HardLinks(static_cast<unsigned long>(info.st_nlink)));
    }
    return "";
  }

  // The file that OUT names (a link's target) and whether it exists; a kind
  // of file that is refused is refused here, before anything is made.
  std::string FindTarget() {
    target_ = out_;
    if (out_.empty()) return Refused(EmptyName);
    struct stat info = {};
    if (::lstat(out_.c_str(), &info) != 0) {
      if (errno == ENOENT) return "";
      return Failed("", errno);
    }
    if (S_ISLNK(info.st_mode)) {
      char* resolved = ::realpath(out_.c_str(), nullptr);
      if (resolved == nullptr) {
        const int error = errno;
        if (error == ENOENT) return Refused(Dangling);
        return Failed("the link cannot be followed: ", error);
      }
      target_ = resolved;
      std::free(resolved);
      if (::lstat(target_.c_str(), &info) != 0) return Failed("", errno);
    }
    exists_ = true;
    return RefusalOf(info);
  }

  std::string OpenFolder() {
    folder_.Reset(Retried([&] {
      return ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }));
    if (folder_.fd < 0) return Failed("its folder cannot be opened: ", errno);
    base_ = BaseOf(target_);
    return "";
  }

  // Waits for any other tool that is replacing the same file: the lock file
  // beside it, checked again once locked, so that a lock file that another
  // tool has just removed (or a leftover one) never stands in the way.
  std::string TakeTurn() {
    lockName_ = LockName(base_);
    for (;;) {
      lock_.Reset(Retried([&] {
        return ::openat(folder_.fd, lockName_.c_str(),
                        O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
      }));
      if (lock_.fd < 0) {
        return Failed("the lock file " + ShownName(lockName_) + " beside it cannot be made: ",
                      errno);
      }
      if (Retried([&] { return ::flock(lock_.fd, LOCK_EX); }) != 0) {
        // A file system without locks: the tool goes on unlocked, as the
        // programs do.
        return "";
      }
      struct stat held = {};
      struct stat atName = {};
      if (::fstat(lock_.fd, &held) == 0 &&
          ::fstatat(folder_.fd, lockName_.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
          SameFile(held, atName)) {
        lockHeld_ = true;
        return "";
      }
    }
  }

  // Opens an existing OUT for writing, as a program would, and holds the
  // programs' lock on it until it is replaced: read-only is refused, held by
  // a run it is in use. The checks of FindTarget are made again on what is
  // open now.
  std::string HoldOut() {
    struct stat info = {};
    if (::fstatat(folder_.fd, base_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) {
        exists_ = false;
        return "";
      }
      return Failed("", errno);
    }
    exists_ = true;
    if (std::string why = RefusalOf(info); !why.empty()) return why;
    outFile_.Reset(Retried([&] {
      return ::openat(folder_.fd, base_.c_str(),
                      O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    }));
    if (outFile_.fd < 0) {
      const int error = errno;
      if (error == EACCES || error == EPERM || error == EROFS) return Refused(ReadOnly);
      return Failed("", error);
    }
    if (::fstat(outFile_.fd, &old_) != 0) return Failed("", errno);
    if (std::string why = RefusalOf(old_); !why.empty()) return why;
    if (Retried([&] { return ::flock(outFile_.fd, LOCK_EX | LOCK_NB); }) != 0 &&
        (errno == EWOULDBLOCK || errno == EAGAIN)) {
      return InUse(shown_);
    }
    return "";
  }

  // Makes the new file under a name of its own, exclusively: a name that
  // exists (a file or a link planted there) is never opened, another is
  // tried.
  std::string MakePart() {
    for (int tries = 1; tries <= 100; ++tries) {
      const std::string name = PartName(base_, random_);
      part_.Reset(Retried([&] {
        return ::openat(folder_.fd, name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                        exists_ ? 0600 : 0666);
      }));
      if (part_.fd >= 0) {
        partName_ = name;
        return "";
      }
      if (errno != EEXIST) break;
    }
    return Failed("no new file can be made in its folder: ", errno);
  }

  // The old file's owner, group, extended attributes (the access list is
  // one) and mode, on the new file. An owner or group that the user may not
  // give stays the user's; an access list that cannot be carried over stops
  // the replacement, since it would change who may read the file.
  std::string CarryOver() {
    if (::fchown(part_.fd, old_.st_uid, old_.st_gid) != 0) {
      // The group alone, where the owner may not be given; failing too, the
      // new file stays the user's. (A cast to void does not silence the
      // C library's warn_unused_result in a hardened build.)
      [[maybe_unused]] const int groupGiven =
          ::fchown(part_.fd, static_cast<uid_t>(-1), old_.st_gid);
    }
#if defined(__linux__)
    constexpr const char* AccessList = "system.posix_acl_access";
    // The folder's default access list, given to every new file, is not the
    // old file's.
    static_cast<void>(::fremovexattr(part_.fd, AccessList));
    std::vector<char> names(1024);
    ssize_t length = 0;
    for (;;) {
      length = ::flistxattr(outFile_.fd, names.data(), names.size());
      if (length >= 0 || errno != ERANGE) break;
      names.resize(names.size() * 4);
    }
    for (ssize_t at = 0; length > 0 && at < length;) {
      const char* name = names.data() + at;
      at += static_cast<ssize_t>(std::strlen(name)) + 1;
      std::vector<char> value(256);
      ssize_t size = 0;
      for (;;) {
        size = ::fgetxattr(outFile_.fd, name, value.data(), value.size());
        if (size >= 0 || errno != ERANGE) break;
        value.resize(value.size() * 4);
      }
      const bool isAccessList = std::strcmp(name, AccessList) == 0;
      if (size >= 0 &&
          ::fsetxattr(part_.fd, name, value.data(), static_cast<std::size_t>(size), 0) == 0) {
        continue;
      }
      // Attributes that only the system or another user may set stay
      // behind; the access list may not.
      if (isAccessList) return Failed("its access list cannot be carried over: ", errno);
    }
#endif
    if (::fchmod(part_.fd, old_.st_mode & 07777) != 0) {
      return Failed("its mode cannot be carried over: ", errno);
    }
    return "";
  }

  // The new file, whole and on the disk: first as a file without a name
  // (O_TMPFILE), so that a run killed before the rename leaves nothing
  // behind, named only once whole; where the system cannot make or name
  // one, under a name of its own from the start.
  std::string WriteNew() {
#if defined(O_TMPFILE)
    part_.Reset(Retried([&] {
      return ::openat(folder_.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, exists_ ? 0600 : 0666);
    }));
    if (part_.fd >= 0) {
      if (std::string why = FillPart(); !why.empty()) return why;
      if (NamePart()) return ClosePart();
      part_.Reset();
    }
#endif
    if (std::string why = MakePart(); !why.empty()) return why;
    if (std::string why = FillPart(); !why.empty()) return why;
    return ClosePart();
  }

  // The old file's attributes, the bytes, and a flush to the disk.
  std::string FillPart() {
    if (exists_) {
      if (std::string why = CarryOver(); !why.empty()) return why;
    }
    std::size_t written = 0;
    while (written < bytes_.size()) {
      const ssize_t n = Retried([&] {
        return ::write(part_.fd, bytes_.data() + written, bytes_.size() - written);
      });
      if (n <= 0) return Failed("", n == 0 ? ENOSPC : errno);
      written += static_cast<std::size_t>(n);
    }
    if (Retried([&] { return ::fsync(part_.fd); }) != 0) return Failed("", errno);
    return "";
  }

  // Gives the unnamed new file a name of its own (linkat never replaces
  // what is at a name): whether it has one.
  bool NamePart() {
    const std::string self = "/proc/self/fd/" + std::to_string(part_.fd);
    for (int tries = 1; tries <= 100; ++tries) {
      const std::string name = PartName(base_, random_);
      if (::linkat(AT_FDCWD, self.c_str(), folder_.fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        partName_ = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  std::string ClosePart() {
    const int fd = part_.fd;
    part_.fd = -1;
    if (::close(fd) != 0 && errno != EINTR) return Failed("", errno);
    return "";
  }

  std::string CheckInput() const {
    if (input_ == nullptr) return "";
    const std::optional<FileStamp> now = StampOf(input_->name);
    if (now && *now == *input_) return "";
    return InputChanged(ShownName(input_->name), shown_);
  }

  std::string PutInPlace() {
    if (Retried([&] {
          return ::renameat(folder_.fd, partName_.c_str(), folder_.fd, base_.c_str());
        }) != 0) {
      return Failed("", errno);
    }
    partName_.clear();
    // Without the folder on the disk, the rename may be lost at a power
    // failure; a file system that cannot flush a folder (EINVAL) has no such
    // step.
    if (Retried([&] { return ::fsync(folder_.fd); }) != 0 && errno != EINVAL &&
        errno != EROFS) {
      return shown_ + " is replaced, but its folder cannot be flushed to the disk: " +
             Reason(errno);
    }
    return "";
  }

  const std::string out_;
  const std::string shown_;
  const std::span<const std::uint8_t> bytes_;
  const FileStamp* input_;
  std::mt19937_64 random_;
  std::string target_;
  std::string base_;
  bool exists_ = false;
  Descriptor folder_;
  std::string lockName_;
  Descriptor lock_;
  bool lockHeld_ = false;
  Descriptor outFile_;
  struct stat old_ = {};
  std::string partName_;
  Descriptor part_;
};

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat info = {};
  if (Retried([&] { return ::stat(path.c_str(), &info); }) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.name = path;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.file = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  constexpr std::int64_t Billion = 1000000000;
  stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * Billion + info.st_mtim.tv_nsec;
  stamp.changed = static_cast<std::int64_t>(info.st_ctim.tv_sec) * Billion + info.st_ctim.tv_nsec;
  return stamp;
}

std::string ReplaceWhole(const std::string& out, std::span<const std::uint8_t> bytes,
                         const FileStamp* input) {
  Replacement replacement(out, bytes, input);
  return replacement.Run();
}

bool StandardOutputIsTerminal() { return ::isatty(1) == 1; }
