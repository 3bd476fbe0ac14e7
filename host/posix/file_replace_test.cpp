#include "host/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> NewBytes = {'n', 'e', 'w', 0x00, 0x1A, '\n'};

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class FileReplace : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/file_replace_test.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    // The folder's files as a test leaves them are compared with those it
    // made, whatever its umask.
    oldMask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(oldMask_);
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Every entry of the folder: its kind, its mode and, for a file, its
  // bytes; for a link, where it points.
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string path = entry.path().string();
      struct stat info = {};
      ::lstat(path.c_str(), &info);
      std::string what = std::to_string(info.st_mode) + " " + std::to_string(info.st_nlink);
      if (S_ISLNK(info.st_mode)) what += " -> " + fs::read_symlink(path).string();
      if (S_ISREG(info.st_mode)) what += " " + Read(path);
      entries[entry.path().filename().string()] = what;
    }
    return entries;
  }

  std::string dir_;
  mode_t oldMask_ = 0;
};

// The files that a refused or failed replacement must leave as they were,
// and no new file beside them: every kind of OUT that is refused.
struct Refusal {
  const char* name;
  std::function<void(const std::string& dir)> make;
  const char* said;  // part of the message
};

TEST_F(FileReplace, RefusesWhatIsNoPlainFileOfItsOwnAndChangesNothing) {
  const Refusal Cases[] = {
      {"folder", [](const std::string& d) { fs::create_directory(d + "/out"); }, "is a folder"},
      {"FIFO", [](const std::string& d) { ::mkfifo((d + "/out").c_str(), 0644); },
       "is a FIFO (a named pipe)"},
      {"socket",
       [](const std::string& d) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s/out", d.c_str());
         ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
         ::close(s);
       },
       "is a socket"},
      {"hard-linked file",
       [](const std::string& d) {
         Write(d + "/out", "old");
         fs::create_hard_link(d + "/out", d + "/other name");
       },
       "has 2 hard links, and replacing it would split them"},
      {"link to nothing",
       [](const std::string& d) { fs::create_symlink(d + "/missing", d + "/out"); },
       "is a link to a file that does not exist"},
      {"link to a folder",
       [](const std::string& d) {
         fs::create_directory(d + "/sub");
         fs::create_symlink("sub", d + "/out");
       },
       "is a folder"},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    c.make(dir_);
    const auto before = Folder();
    const std::string said = ReplaceWhole(Path("out"), NewBytes);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("nothing is written"), std::string::npos) << said;
    EXPECT_EQ(Folder(), before);
  }
}

TEST_F(FileReplace, RefusesADeviceAndLeavesItsFolderAlone) {
  struct stat before = {};
  ASSERT_EQ(::stat("/dev/null", &before), 0);
  const std::string said = ReplaceWhole("/dev/null", NewBytes);
  EXPECT_EQ(said, "/dev/null is a device: nothing is written");
  struct stat after = {};
  ASSERT_EQ(::stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_FALSE(fs::exists("/dev/.null.lock"));
}

TEST_F(FileReplace, RefusesAReadOnlyFileToAUserWhoMayNotWriteIt) {
  Write(Path("out"), "old");
  ::chmod(Path("out").c_str(), 0444);
  const std::string said = ReplaceWhole(Path("out"), NewBytes);
  if (::geteuid() == 0) {
    // Root may write any file, as the programs may.
    EXPECT_EQ(said, "");
    EXPECT_EQ(Read(Path("out")), std::string(NewBytes.begin(), NewBytes.end()));
    return;
  }
  EXPECT_EQ(said, Path("out") + " is read-only: nothing is written");
  EXPECT_EQ(Read(Path("out")), "old");
}

// A new file, an old one, and one that a link names: the bytes whole, the
// old mode kept, the link still a link, and nothing left beside them.
TEST_F(FileReplace, WritesTheBytesWholeAndKeepsTheModeAndTheLink) {
  const std::string bytes(NewBytes.begin(), NewBytes.end());
  ASSERT_EQ(ReplaceWhole(Path("new"), NewBytes), "");
  EXPECT_EQ(Read(Path("new")), bytes);
  EXPECT_EQ(fs::status(Path("new")).permissions(), fs::perms(0644));

  Write(Path("old"), "old bytes, longer than the new");
  ::chmod(Path("old").c_str(), 0600);
  ASSERT_EQ(ReplaceWhole(Path("old"), NewBytes), "");
  EXPECT_EQ(Read(Path("old")), bytes);
  EXPECT_EQ(fs::status(Path("old")).permissions(), fs::perms(0600));

  fs::create_directory(Path("sub"));
  Write(Path("sub/target"), "old");
  ::chmod(Path("sub/target").c_str(), 0640);
  fs::create_symlink("sub/target", Path("link"));
  ASSERT_EQ(ReplaceWhole(Path("link"), NewBytes), "");
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(fs::read_symlink(Path("link")), "sub/target");
  EXPECT_EQ(Read(Path("sub/target")), bytes);
  EXPECT_EQ(fs::status(Path("sub/target")).permissions(), fs::perms(0640));

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  for (const auto& entry : fs::directory_iterator(Path("sub"))) {
    names.push_back("sub/" + entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link", "new", "old", "sub", "sub/target"}));
}

TEST_F(FileReplace, KeepsTheExtendedAttributes) {
  Write(Path("out"), "old");
  if (::setxattr(Path("out").c_str(), "user.origin", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
  }
  ASSERT_EQ(ReplaceWhole(Path("out"), NewBytes), "");
  char value[16] = {};
  EXPECT_EQ(::getxattr(Path("out").c_str(), "user.origin", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");
}

// A file that one of the four programs holds (its lock, taken here on a
// descriptor of its own) is refused while held, and replaced once let go.
TEST_F(FileReplace, RefusesAFileInUseByAProgram) {
  Write(Path("out"), "old");
  const int held = ::open(Path("out").c_str(), O_WRONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(ReplaceWhole(Path("out"), NewBytes),
            Path("out") + " is in use (another program is writing it): nothing is written");
  EXPECT_EQ(Read(Path("out")), "old");
  ::close(held);
  EXPECT_EQ(ReplaceWhole(Path("out"), NewBytes), "");
  EXPECT_FALSE(fs::exists(Path(".out.lock")));
}

// A lock file left behind (a tool killed while it held it) stands in no
// one's way, and is gone after the replacement.
TEST_F(FileReplace, ALeftoverLockFileNeverBlocks) {
  Write(Path(".out.lock"), "");
  EXPECT_EQ(ReplaceWhole(Path("out"), NewBytes), "");
  EXPECT_FALSE(fs::exists(Path(".out.lock")));
  EXPECT_EQ(Read(Path("out")), std::string(NewBytes.begin(), NewBytes.end()));
}

// An input changed after its stamp was taken (its size, its time, or
// another file put at its name) leaves OUT as it was.
TEST_F(FileReplace, LeavesOutAloneWhenTheInputChanged) {
  const std::function<void(const std::string&)> Changes[] = {
      [](const std::string& p) { Write(p, "edited meanwhile"); },
      [](const std::string& p) {
        Write(p + ".new", "old");
        fs::rename(p + ".new", p);
      },
      [](const std::string& p) { fs::remove(p); },
  };
  for (const auto& change : Changes) {
    Write(Path("table"), "old");
    const std::optional<FileStamp> stamp = StampOf(Path("table"));
    ASSERT_TRUE(stamp);
    change(Path("table"));
    const std::string shownTable = Path("table");
    EXPECT_EQ(ReplaceWhole(Path("table"), NewBytes, &*stamp),
              shownTable + " changed while it was being read: " + shownTable +
                  " is not written");
    EXPECT_NE(Read(Path("table")), std::string(NewBytes.begin(), NewBytes.end()));
  }
  Write(Path("table"), "old");
  const std::optional<FileStamp> stamp = StampOf(Path("table"));
  EXPECT_EQ(ReplaceWhole(Path("table"), NewBytes, &*stamp), "");
}

// A name of 255 bytes, the longest a folder takes: its lock file and its new
// file have names of their own that fit.
TEST_F(FileReplace, TakesTheLongestName) {
  for (const std::size_t length : {249u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = Path(std::string(length, 'n'));
    EXPECT_EQ(ReplaceWhole(name, NewBytes), "");
    EXPECT_EQ(Read(name), std::string(NewBytes.begin(), NewBytes.end()));
    fs::remove(name);
    EXPECT_TRUE(fs::is_empty(dir_));
  }
}

TEST_F(FileReplace, NamesTheFolderThatCannotBeOpened) {
  const std::string said = ReplaceWhole(Path("missing/out"), NewBytes);
  EXPECT_EQ(said, Path("missing/out") +
                      " cannot be written: its folder cannot be opened: No such file or "
                      "directory; nothing is written");
}

TEST_F(FileReplace, ShowsAHostileNameEscaped) {
  fs::create_directory(Path("evil\x1B]0;x\x07"));
  const std::string said = ReplaceWhole(Path("evil\x1B]0;x\x07"), NewBytes);
  EXPECT_EQ(said, Path("evil\\x1B]0;x\\x07") + " is a folder: nothing is written");
}

}  // namespace
