/*
 * Checks ReplaceWhole against real files: it gives an empty string on success and otherwise a
 * message, which the refusal tests compare word for word. Each test gets a fresh folder from the
 * fixture, acts on it, then reads back both the file's bytes and, in most tests, the folder's
 * whole listing. The listing is what shows that no helper file stays behind after a success or a
 * refusal.
 */
#include "host/file_replace.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A NUL, a 0x1A and a CR LF are bytes that C-string handling or text-mode files would cut short or
// alter, so a copy equal to these seven went through whole.
const std::vector<std::uint8_t> NewBytes = {'n', 'e', 'w', 0x00, 0x1A, '\r', '\n'};
const std::string NewText(NewBytes.begin(), NewBytes.end());

// Binary mode keeps CR LF and 0x1A as stored. A file that can't be opened reads as an empty
// string, just like an empty file.
std::string Read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

class FileReplace : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at once out of each other's folder; tests within
    // one process reuse the same path, one after another.
    dir_ = fs::temp_directory_path() /
           ("file_replace_test_" + std::to_string(::GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // A read-only attribute left by a test could stop the deletion below.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(FileReplace, WritesANewFileAndReplacesAnOldOneLeavingNothingBeside) {
  ASSERT_EQ(ReplaceWhole(Path("new.pbm"), NewBytes), "");
  EXPECT_EQ(Read(Path("new.pbm")), NewText);
  // 30 bytes against the new 7: writing over them without truncation would leave a tail. The
  // temporary stream closes at the end of the statement, before the replacement.
  std::ofstream(Path("old.pbm"), std::ios::binary) << "old bytes, longer than the new";
  ASSERT_EQ(ReplaceWhole(Path("old.pbm"), NewBytes), "");
  EXPECT_EQ(Read(Path("old.pbm")), NewText);
  EXPECT_EQ(Names(), (std::vector<std::string>{"new.pbm", "old.pbm"}));
}

// What may not be replaced: a folder, a device, a read-only file; each
// left as it was, nothing made beside it.
TEST_F(FileReplace, RefusesAFolderADeviceAndAReadOnlyFile) {
  fs::create_directory(Path("folder"));
  std::ofstream(Path("read-only"), std::ios::binary) << "old";
  ::SetFileAttributesW((dir_ / "read-only").c_str(), FILE_ATTRIBUTE_READONLY);
  const struct {
    std::string name;
    std::string said;
  } Cases[] = {
      {Path("folder"), Path("folder") + " is a folder: nothing is written"},
      {"NUL", "NUL is a device: nothing is written"},
      {Path("read-only"), Path("read-only") + " is read-only: nothing is written"},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReplaceWhole(c.name, NewBytes), c.said);
  }
  EXPECT_EQ(Read(Path("read-only")), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "read-only"}));
}

// Held as the programs hold what they write (others may only read), the
// file is in use; let go, it is replaced.
TEST_F(FileReplace, RefusesAFileThatAProgramHolds) {
  std::ofstream(Path("held.dbf"), std::ios::binary) << "old";
  // Sharing only reads makes another open for writing or deletion fail until the handle is closed.
  const HANDLE held = ::CreateFileW((dir_ / "held.dbf").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReplaceWhole(Path("held.dbf"), NewBytes),
            Path("held.dbf") + " is in use (another program is writing it): nothing is written");
  ::CloseHandle(held);
  EXPECT_EQ(Read(Path("held.dbf")), "old");
  EXPECT_EQ(ReplaceWhole(Path("held.dbf"), NewBytes), "");
  EXPECT_EQ(Read(Path("held.dbf")), NewText);
  EXPECT_EQ(Names(), (std::vector<std::string>{"held.dbf"}));
}

TEST_F(FileReplace, LeavesOutAloneWhenTheInputChanged) {
  std::ofstream(Path("t.dbf"), std::ios::binary) << "old";
  const std::optional<FileStamp> stamp = StampOf(Path("t.dbf"));
  ASSERT_TRUE(stamp);
  // The length goes from 3 bytes to 16, so the file differs by more than its time.
  std::ofstream(Path("t.dbf"), std::ios::binary) << "edited meanwhile";
  EXPECT_EQ(ReplaceWhole(Path("t.dbf"), NewBytes, &*stamp),
            Path("t.dbf") + " changed while it was being read: " + Path("t.dbf") +
                " is not written");
  EXPECT_EQ(Read(Path("t.dbf")), "edited meanwhile");
}

TEST_F(FileReplace, TakesALongName) {
  // 250 units fit the usual 255 limit for one name, but with the folder before it the path exceeds
  // MAX_PATH (260).
  const std::string name = Path(std::string(250, 'n'));
  EXPECT_EQ(ReplaceWhole(name, NewBytes), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{std::string(250, 'n')}));
}

}  // namespace
