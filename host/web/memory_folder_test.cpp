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

// A file that a handle writes is held: a second create, by any spelling of
// its name, is refused and empties nothing; once closed, it may be created
// again. A file open for reading only is no hold.
TEST(MemoryFolder, AFileBeingWrittenIsHeld) {
  MemoryFolder folder(nullptr);
  FileHandle first = 0;
  ASSERT_EQ(folder.Create("T.DBF", first), 0);
  const auto bytes = Bytes("abc");
  ASSERT_EQ(folder.Write(first, bytes.data(), bytes.size()), 0);
  FileHandle second = 0;
  EXPECT_EQ(folder.Create("t.dbf", second), AccessDenied);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(*folder.Bytes("T.DBF"), bytes);
  ASSERT_EQ(folder.Close(first), 0);
  FileHandle reader = 0;
  ASSERT_EQ(folder.Open("T.DBF", reader), 0);
  ASSERT_EQ(folder.Create("T.DBF", second), 0);
  EXPECT_TRUE(folder.Bytes("T.DBF")->empty());
  EXPECT_EQ(folder.Close(second), 0);
  EXPECT_EQ(folder.Close(reader), 0);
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

// What the user does to the folder while a program has a file open for
// reading and one for writing in it: takes them out, puts other files in
// their places, or gives their bytes other names (the page's way: the bytes
// added under the new name, the old name taken out). As on Linux, the open
// files keep their bytes: the reader reads on to the end of what it opened,
// the writer's bytes go to its own file, and the page is told of none of
// them, since the folder's file of that name (if any) is not that file.
TEST(MemoryFolder, OpenFilesKeepTheirBytesWhateverTheFolderBecomes) {
  enum class Change { Remove, Replace, Rename };
  constexpr struct {
    const char* name;
    Change change;
    const char* inNow;   // what the folder's in.kdt holds, null for nothing
    const char* outNow;  // and its out.dbf
  } Cases[] = {
      {"removed", Change::Remove, nullptr, nullptr},
      {"replaced", Change::Replace, "other", "user's"},
      {"renamed", Change::Rename, nullptr, nullptr},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.name);
    Changes changes;
    MemoryFolder folder(&changes);
    PutText(folder, "In.kdt", "abcdef");
    FileHandle in = 0;
    FileHandle out = 0;
    ASSERT_EQ(folder.Open("in.kdt", in), 0);
    ASSERT_EQ(folder.Create("out.dbf", out), 0);
    std::uint8_t buffer[4] = {};
    std::size_t got = 0;
    ASSERT_EQ(folder.Read(in, buffer, sizeof buffer, got), 0);
    const auto before = Bytes("12");
    ASSERT_EQ(folder.Write(out, before.data(), before.size()), 0);
    switch (c.change) {
      case Change::Remove:
        folder.Remove("IN.KDT");
        folder.Remove("out.dbf");
        break;
      case Change::Replace:
        PutText(folder, "in.kdt", "other");
        PutText(folder, "OUT.DBF", "user's");
        break;
      case Change::Rename:
        PutText(folder, "moved.kdt", "abcdef");
        folder.Remove("in.kdt");
        PutText(folder, "moved.dbf", "12");
        folder.Remove("out.dbf");
        break;
    }
    ASSERT_EQ(folder.Read(in, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), got), "ef");
    ASSERT_EQ(folder.Read(in, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0u);
    const auto after = Bytes("34");
    EXPECT_EQ(folder.Write(out, after.data(), after.size()), 0);
    const auto now = [&](const char* name) {
      const auto* bytes = folder.Bytes(name);
      return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
    };
    EXPECT_EQ(now("in.kdt"), c.inNow ? c.inNow : "(none)");
    EXPECT_EQ(now("out.dbf"), c.outNow ? c.outNow : "(none)");
    EXPECT_EQ(changes.log, (std::vector<std::string>{"create out.dbf",
                                                     "write out.dbf 12"}));
    EXPECT_EQ(folder.Close(in), 0);
    EXPECT_EQ(folder.Close(out), 0);
    EXPECT_EQ(folder.OpenHandles(), 0u);
  }
}

}  // namespace

// Letters are folded as Windows folds them, each into its capital: ASCII,
// accented Latin, Greek, Cyrillic; never one letter into two (ß), never
// another letter into ASCII (dotless ı), and bytes that are no UTF-8 as
// they are.
TEST(MemoryFolder, MatchedNameFoldsLettersAsWindowsDoes) {
  constexpr struct {
    const char* name;
    const char* matched;
  } cases[] = {
      {"pcxdot.prn", "PCXDOT.PRN"},
      {"Sample-2.Pcx", "SAMPLE-2.PCX"},
      {"@[`{z_a", "@[`{Z_A"},
      // é É, à, ÿ to Ÿ (U+0178), µ to Greek Μ
      {"\xC3\xA9t\xC3\x89", "\xC3\x89T\xC3\x89"},
      {"\xC3\xA0\xC3\xBF\xC2\xB5", "\xC3\x80\xC5\xB8\xCE\x9C"},
      // Greek ω ς, Cyrillic я, Armenian ա (U+0561), the Latin ǆ (U+01C6)
      {"\xCF\x89\xCF\x82\xD1\x8F\xD5\xA1\xC7\x86",
       "\xCE\xA9\xCE\xA3\xD0\xAF\xD4\xB1\xC7\x84"},
      // ß stays, ı stays (no folding into ASCII), digits and CJK stay
      {"\xC3\x9F\xC4\xB1" "7\xE6\x97\xA5", "\xC3\x9F\xC4\xB1" "7\xE6\x97\xA5"},
      // a stray byte, a cut sequence, an overlong 'a', a surrogate
      {"a\xE9" "b", "A\xE9" "B"},
      {"a\xC3", "A\xC3"},
      {"\xC1\xA1", "\xC1\xA1"},
      {"\xED\xA0\x80x", "\xED\xA0\x80X"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemoryFolder::MatchedName(c.name), c.matched) << c.name;
  }
  // The folder itself matches names so.
  MemoryFolder folder(nullptr);
  PutText(folder, "\xC3\x89" "chantillon_pH_acidit\xC3\xA9.kdt", "x");
  std::uint64_t size = 0;
  EXPECT_EQ(folder.FindFirst("\xC3\xA9" "chantillon_ph_acidit\xC3\xA9.kdt", size), 0);
  EXPECT_EQ(folder.FindFirst("\xC3\x89" "CHANTILLON_PH_ACIDIT\xC3\x89.KDT", size), 0);
  EXPECT_EQ(folder.FindFirst("echantillon_ph_acidite.kdt", size), FileNotFound);
  EXPECT_EQ(folder.StoredName("\xC3\xA9" "CHANTILLON_PH_ACIDIT\xC3\xA9.kdt"),
            "\xC3\x89" "chantillon_pH_acidit\xC3\xA9.kdt");
}
