#include "host/web/memory_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dos_errors.h"

namespace {

using namespace DosError;

// Records what the page is told.
struct Changes final : MemoryFolder::Observer {
  std::vector<std::string> log;
  void Created(std::string_view name) override {
    log.push_back("create " + std::string(name));
  }
  void Written(std::string_view name, const std::uint8_t* data,
               std::size_t size) override {
    log.push_back("write " + std::string(name) + " " +
                  std::string(reinterpret_cast<const char*>(data), size));
  }
};

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

void PutText(MemoryFolder& folder, const std::string& name,
             const std::string& text) {
  const auto bytes = Bytes(text);
  folder.Put(name, bytes.data(), bytes.size());
}

// Names of every kind: a file (in any case, after "./"), a missing one, an
// empty one, the folder itself, and names in folders that do not exist.
constexpr struct {
  const char* name;
  int findError;
  std::uint64_t size;
  int openError;
  int createError;
} Names[] = {
    {"sample.kdt", 0, 5, 0, 0},
    {"SAMPLE.KDT", 0, 5, 0, 0},
    {"./Sample.kdt", 0, 5, 0, 0},
    {"missing.kdt", FileNotFound, 0, FileNotFound, 0},
    {"", FileNotFound, 0, FileNotFound, FileNotFound},
    {".", 0, 0, AccessDenied, AccessDenied},
    {"..", 0, 0, AccessDenied, AccessDenied},
    {"./", 0, 0, AccessDenied, AccessDenied},
    {"sub/sample.kdt", PathNotFound, 0, PathNotFound, PathNotFound},
    {"/sample.kdt", PathNotFound, 0, PathNotFound, PathNotFound},
    {"sample.kdt/", PathNotFound, 0, PathNotFound, PathNotFound},
};

TEST(MemoryFolder, FindsOpensAndCreatesByName) {
  for (const auto& c : Names) {
    SCOPED_TRACE(c.name);
    MemoryFolder folder(nullptr);
    PutText(folder, "sample.kdt", "12345");
    std::uint64_t size = 99;
    EXPECT_EQ(folder.FindFirst(c.name, size), c.findError);
    EXPECT_EQ(size, c.size);
    FileHandle handle = 0;
    EXPECT_EQ(folder.Open(c.name, handle), c.openError);
    EXPECT_EQ(handle >= 5, c.openError == 0);
    FileHandle created = 0;
    EXPECT_EQ(folder.Create(c.name, created), c.createError);
    EXPECT_EQ(created >= 5, c.createError == 0);
  }
}

TEST(MemoryFolder, ReadsInBlocksToTheEnd) {
  MemoryFolder folder(nullptr);
  PutText(folder, "a.pcx", "abcdefg");
  FileHandle handle = 0;
  ASSERT_EQ(folder.Open("a.pcx", handle), 0);
  std::uint8_t buffer[4] = {};
  std::string read;
  std::size_t got = 0;
  do {
    ASSERT_EQ(folder.Read(handle, buffer, sizeof buffer, got), 0);
    read.append(reinterpret_cast<const char*>(buffer), got);
  } while (got == sizeof buffer);
  EXPECT_EQ(read, "abcdefg");
  ASSERT_EQ(folder.Read(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(folder.Close(handle), 0);
  EXPECT_EQ(folder.Close(handle), InvalidHandle);
  EXPECT_EQ(folder.Read(handle, buffer, sizeof buffer, got), InvalidHandle);
  EXPECT_EQ(folder.OpenHandles(), 0u);
}

TEST(MemoryFolder, CreateEmptiesAndKeepsTheFirstName) {
  Changes changes;
  MemoryFolder folder(&changes);
  PutText(folder, "Table.DBF", "old contents");
  FileHandle handle = 0;
  ASSERT_EQ(folder.Create("table.dbf", handle), 0);
  const auto first = Bytes("new ");
  const auto second = Bytes("table");
  ASSERT_EQ(folder.Write(handle, first.data(), first.size()), 0);
  ASSERT_EQ(folder.Write(handle, second.data(), 0), 0);
  ASSERT_EQ(folder.Write(handle, second.data(), second.size()), 0);
  ASSERT_EQ(folder.Close(handle), 0);
  ASSERT_NE(folder.Bytes("TABLE.dbf"), nullptr);
  EXPECT_EQ(*folder.Bytes("TABLE.dbf"), Bytes("new table"));
  EXPECT_EQ(folder.StoredName("table.dbf"), "Table.DBF");
  EXPECT_EQ(changes.log, (std::vector<std::string>{"create Table.DBF",
                                                   "write Table.DBF new ",
                                                   "write Table.DBF table"}));
}

TEST(MemoryFolder, PutReplacesUnderTheNewName) {
  MemoryFolder folder(nullptr);
  PutText(folder, "SAMPLE.PCX", "one");
  PutText(folder, "sample.pcx", "two");
  EXPECT_EQ(folder.StoredName("Sample.Pcx"), "sample.pcx");
  EXPECT_EQ(*folder.Bytes("sample.pcx"), Bytes("two"));
}

TEST(MemoryFolder, HandlesAreForReadingOrForWriting) {
  MemoryFolder folder(nullptr);
  PutText(folder, "in.kdt", "data");
  FileHandle in = 0;
  FileHandle out = 0;
  ASSERT_EQ(folder.Open("in.kdt", in), 0);
  ASSERT_EQ(folder.Create("out.kdt", out), 0);
  EXPECT_NE(in, out);
  const auto bytes = Bytes("x");
  EXPECT_EQ(folder.Write(in, bytes.data(), bytes.size()), AccessDenied);
  std::uint8_t buffer[4] = {};
  std::size_t got = 7;
  EXPECT_EQ(folder.Read(out, buffer, sizeof buffer, got), AccessDenied);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(*folder.Bytes("in.kdt"), Bytes("data"));
  EXPECT_EQ(folder.Write(99, bytes.data(), bytes.size()), InvalidHandle);
}

// A file emptied by Create while open for reading has nothing more to give.
TEST(MemoryFolder, ReadAfterTheFileWasEmptied) {
  MemoryFolder folder(nullptr);
  PutText(folder, "same.kdt", "abcdef");
  FileHandle in = 0;
  FileHandle out = 0;
  ASSERT_EQ(folder.Open("same.kdt", in), 0);
  std::uint8_t buffer[4] = {};
  std::size_t got = 0;
  ASSERT_EQ(folder.Read(in, buffer, sizeof buffer, got), 0);
  ASSERT_EQ(folder.Create("same.kdt", out), 0);
  EXPECT_EQ(folder.Read(in, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
}

// A file taken out of the folder while open: nothing more to read, and
// writes go nowhere, as with a removed file on Linux.
TEST(MemoryFolder, RemovedWhileOpen) {
  Changes changes;
  MemoryFolder folder(&changes);
  PutText(folder, "In.kdt", "abcdef");
  FileHandle in = 0;
  FileHandle out = 0;
  ASSERT_EQ(folder.Open("in.kdt", in), 0);
  ASSERT_EQ(folder.Create("out.dbf", out), 0);
  folder.Remove("IN.KDT");
  folder.Remove("out.dbf");
  std::uint8_t buffer[4] = {};
  std::size_t got = 9;
  EXPECT_EQ(folder.Read(in, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
  const auto bytes = Bytes("x");
  EXPECT_EQ(folder.Write(out, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(folder.Bytes("in.kdt"), nullptr);
  EXPECT_EQ(folder.Bytes("out.dbf"), nullptr);
  std::uint64_t size = 0;
  EXPECT_EQ(folder.FindFirst("in.kdt", size), FileNotFound);
  EXPECT_EQ(changes.log, std::vector<std::string>{"create out.dbf"});
  EXPECT_EQ(folder.Close(in), 0);
  EXPECT_EQ(folder.Close(out), 0);
}

}  // namespace
