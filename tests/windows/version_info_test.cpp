// The version information of each program, read back from its .exe as
// Windows reads it for Explorer's Properties (GetFileVersionInfo): the
// product, the program's own description and name, and the project's
// version, both in the fixed part and as text.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_version_info.h"

namespace {

// The folder of the programs: bin beside this test's tests folder.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD size = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, size);
  folder.resize(folder.find_last_of(L"\\/"));  // tests
  folder.resize(folder.find_last_of(L"\\/"));  // the build
  return folder + L"\\bin\\";
}

std::string Narrow(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

struct VersionInfo {
  std::vector<unsigned char> data;

  // The text value `name` of the U.S. English, Unicode block, or empty.
  std::wstring Text(const wchar_t* name) const {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT size = 0;
    if (!::VerQueryValueW(data.data(), key.c_str(), &value, &size) || size == 0) {
      return L"";
    }
    return std::wstring(static_cast<const wchar_t*>(value), size - 1);
  }
};

// The version information of `file`, or no data when it has none.
VersionInfo Read(const std::wstring& file) {
  VersionInfo info;
  DWORD unused = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &unused);
  if (size == 0) return info;
  info.data.resize(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, info.data.data())) {
    info.data.clear();
  }
  return info;
}

TEST(VersionInfo, EveryProgramSaysWhatItIsAndWhichVersion) {
  for (const ExpectedProgram& program : ExpectedPrograms) {
    const std::wstring file = ProgramFolder() + program.name + L".exe";
    SCOPED_TRACE(Narrow(file));
    const VersionInfo info = Read(file);
    ASSERT_FALSE(info.data.empty()) << "no version information";

    void* value = nullptr;
    UINT size = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data.data(), L"\\", &value, &size));
    ASSERT_EQ(size, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, TOOLSET_VERSION_MS);
    EXPECT_EQ(fixed->dwFileVersionLS, TOOLSET_VERSION_LS);
    EXPECT_EQ(fixed->dwProductVersionMS, TOOLSET_VERSION_MS);
    EXPECT_EQ(fixed->dwProductVersionLS, TOOLSET_VERSION_LS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    EXPECT_EQ(Narrow(info.Text(L"ProductName")), Narrow(TOOLSET_PRODUCT));
    EXPECT_EQ(Narrow(info.Text(L"ProductVersion")), Narrow(TOOLSET_VERSION));
    EXPECT_EQ(Narrow(info.Text(L"FileVersion")), Narrow(TOOLSET_VERSION));
    EXPECT_EQ(Narrow(info.Text(L"FileDescription")), Narrow(program.description));
    EXPECT_EQ(Narrow(info.Text(L"OriginalFilename")),
              Narrow(std::wstring(program.name) + L".exe"));
    EXPECT_FALSE(info.Text(L"LegalCopyright").empty());
  }
}

}  // namespace
