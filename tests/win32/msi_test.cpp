// The Windows installer as an administrator uses it, in a fresh Wine prefix
// of its own: msiexec installs the MSI of this build silently, into the
// 32-bit Program Files with a Start menu shortcut and an entry in Programs
// and Features; the installed program starts and shows Form1 (closed by a
// person with Alt+F4); msiexec /x removes all of it. The same MSI run again
// repairs; the same version built again replaces the installed one, as a
// newer release replaces an older one; an older release after a newer one is
// refused, silently with an error status, and with the message shown when
// run with its window.
//
// Wine puts the shortcut of a per-machine install into the installing
// user's Start menu, where Windows puts it into the one of all users: the
// shortcut is looked for in both, and there must be one.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <msi.h>
#include <msiquery.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/row_name.h"
#include "win32/com_apartment.h"
#include "win32/screen_driver.h"

namespace {

namespace fs = std::filesystem;
using devcollect::testing::childrenOf;
using devcollect::testing::ComApartment;
using devcollect::testing::kPersonsPause;
using devcollect::testing::pressKeys;
using devcollect::testing::Program;
using devcollect::testing::programFolder;
using devcollect::testing::textOf;

constexpr DWORD kInstallFailure = ERROR_INSTALL_FAILURE;  // 1603

// The MSIs of the build: this version's, the same version built once more
// (another product code), and an older release.
const std::wstring kThisVersion = DEVCOLLECT_TEST_VERSION;
const std::wstring kOlderVersion = DEVCOLLECT_TEST_OLDER_VERSION;
std::wstring thisMsi() { return programFolder() + L"devcollect-" + kThisVersion + L"-win32.msi"; }
std::wstring rebuiltMsi() { return programFolder() + L"msi_test\\devcollect-" + kThisVersion + L"-rebuilt.msi"; }
std::wstring olderMsi() { return programFolder() + L"msi_test\\devcollect-" + kOlderVersion + L"-win32.msi"; }

// msiexec with `arguments`, waited for: its exit status.
int msiexec(const std::wstring& arguments) {
  Program installer(L"C:\\windows\\system32\\msiexec.exe", arguments);
  return installer.waitForExit();
}

int installSilently(const std::wstring& msi) { return msiexec(L"/i \"" + msi + L"\" /qn"); }

std::wstring shellFolder(int folder) {
  wchar_t path[MAX_PATH] = {};
  return SUCCEEDED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : L"";
}

// Where ProgramFilesFolder puts the program: "Program Files (x86)" on 64-bit
// Windows, as this 32-bit test program sees it too.
fs::path installFolder() { return fs::path(shellFolder(CSIDL_PROGRAM_FILES)) / L"devcollect"; }
fs::path installedProgram() { return installFolder() / L"devcollect.exe"; }

// A folder's path without the separator that Windows Installer ends its folders with.
std::wstring folderName(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

std::vector<fs::path> startMenuShortcuts() {
  std::vector<fs::path> found;
  for (const int folder : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
    const fs::path link = fs::path(shellFolder(folder)) / L"devcollect.lnk";
    if (fs::exists(link)) found.push_back(link);
  }
  return found;
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Shortcut {
  std::wstring target;
  std::wstring workingFolder;
  std::wstring description;
};

// What the shell link `link` starts, as the shell reads it.
Shortcut readShortcut(const fs::path& link) {
  const ComApartment com;
  Shortcut shortcut;
  IShellLinkW* shell = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell)))) {
    return shortcut;
  }
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
    wchar_t text[MAX_PATH] = {};
    if (SUCCEEDED(shell->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) shortcut.target = text;
    text[0] = L'\0';
    if (SUCCEEDED(shell->GetWorkingDirectory(text, MAX_PATH))) shortcut.workingFolder = text;
    text[0] = L'\0';
    if (SUCCEEDED(shell->GetDescription(text, MAX_PATH))) shortcut.description = text;
  }
  if (file != nullptr) file->Release();
  shell->Release();
  return shortcut;
}

// An entry of Programs and Features: a key under Uninstall.
struct UninstallEntry {
  std::wstring key;
  std::wstring displayVersion;
  std::wstring publisher;
  std::wstring uninstallString;
  std::wstring installLocation;
  DWORD noModify = 0;
};

std::wstring stringValue(HKEY key, const wchar_t* name) {
  wchar_t value[512] = {};
  DWORD size = sizeof value - sizeof(wchar_t);
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS) return {};
  return value;
}

// The entries of Programs and Features named devcollect, in the 32-bit view
// of the registry, where Windows keeps those of 32-bit installers.
std::vector<UninstallEntry> uninstallEntries() {
  std::vector<UninstallEntry> entries;
  HKEY uninstall = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                    KEY_READ | KEY_WOW64_32KEY, &uninstall) != ERROR_SUCCESS) {
    return entries;
  }
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    DWORD length = 256;
    if (RegEnumKeyExW(uninstall, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY entry = nullptr;
    if (RegOpenKeyExW(uninstall, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
    if (stringValue(entry, L"DisplayName") == L"devcollect") {
      UninstallEntry found{name, stringValue(entry, L"DisplayVersion"), stringValue(entry, L"Publisher"),
                           stringValue(entry, L"UninstallString"), stringValue(entry, L"InstallLocation")};
      DWORD size = sizeof found.noModify;
      RegQueryValueExW(entry, L"NoModify", nullptr, nullptr, reinterpret_cast<BYTE*>(&found.noModify), &size);
      entries.push_back(found);
    }
    RegCloseKey(entry);
  }
  RegCloseKey(uninstall);
  return entries;
}

// A property of the MSI file `msi`, read from its database.
std::wstring msiProperty(const std::wstring& msi, const std::wstring& property) {
  MSIHANDLE database = 0;
  if (MsiOpenDatabaseW(msi.c_str(), MSIDBOPEN_READONLY, &database) != ERROR_SUCCESS) return {};
  std::wstring value;
  MSIHANDLE view = 0;
  const std::wstring query = L"SELECT `Value` FROM `Property` WHERE `Property` = '" + property + L"'";
  if (MsiDatabaseOpenViewW(database, query.c_str(), &view) == ERROR_SUCCESS &&
      MsiViewExecute(view, 0) == ERROR_SUCCESS) {
    MSIHANDLE record = 0;
    if (MsiViewFetch(view, &record) == ERROR_SUCCESS) {
      wchar_t text[128] = {};
      DWORD length = 128;
      if (MsiRecordGetStringW(record, 1, text, &length) == ERROR_SUCCESS) value = text;
      MsiCloseHandle(record);
    }
  }
  if (view != 0) MsiCloseHandle(view);
  MsiCloseHandle(database);
  return value;
}

// Every product under the MSI's upgrade code that is installed.
std::vector<std::wstring> installedProducts() {
  const std::wstring upgradeCode = msiProperty(thisMsi(), L"UpgradeCode");
  std::vector<std::wstring> products;
  wchar_t product[39];
  for (DWORD index = 0; MsiEnumRelatedProductsW(upgradeCode.c_str(), 0, index, product) == ERROR_SUCCESS; ++index) {
    products.emplace_back(product);
  }
  return products;
}

// Each test starts and ends with no devcollect installed.
class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(msiProperty(thisMsi(), L"UpgradeCode").empty()) << "cannot read " << fs::path(thisMsi());
    removeAll();
  }
  void TearDown() override { removeAll(); }

  static void removeAll() {
    for (const std::wstring& product : installedProducts()) EXPECT_EQ(msiexec(L"/x " + product + L" /qn"), 0);
  }
};

TEST_F(Installer, InstallsSilentlyForEveryUserStartsAndIsRemovedWithoutATrace) {
  ASSERT_EQ(installSilently(thisMsi()), 0);

  ASSERT_TRUE(fs::is_regular_file(installedProgram())) << installedProgram();
  EXPECT_EQ(bytesOf(installedProgram()), bytesOf(programFolder() + L"packaging\\devcollect.exe"))
      << "the packaged program";

  const std::vector<fs::path> shortcuts = startMenuShortcuts();
  ASSERT_EQ(shortcuts.size(), 1u) << "one Start menu shortcut named devcollect";
  const Shortcut shortcut = readShortcut(shortcuts.front());
  EXPECT_EQ(fs::path(shortcut.target), installedProgram());
  EXPECT_EQ(folderName(shortcut.workingFolder), installFolder().wstring());
  EXPECT_EQ(shortcut.description, L"Copies the four device folders into the result folder");

  const std::vector<UninstallEntry> entries = uninstallEntries();
  ASSERT_EQ(entries.size(), 1u) << "one entry in Programs and Features";
  const UninstallEntry& entry = entries.front();
  const std::wstring product = msiProperty(thisMsi(), L"ProductCode");
  EXPECT_EQ(entry.key, product);
  EXPECT_EQ(entry.displayVersion, kThisVersion);
  EXPECT_EQ(entry.publisher, L"devcollect developers");
  EXPECT_EQ(entry.uninstallString, L"MsiExec.exe /X" + product);
  EXPECT_EQ(folderName(entry.installLocation), installFolder().wstring());
  EXPECT_EQ(entry.noModify, 1u) << "nothing to change, only repair and uninstall";
  wchar_t icon[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  ASSERT_EQ(MsiGetProductInfoW(product.c_str(), INSTALLPROPERTY_PRODUCTICON, icon, &length),
            static_cast<UINT>(ERROR_SUCCESS));
  const fs::path productIcon = icon;
  EXPECT_TRUE(fs::is_regular_file(productIcon)) << "the icon of the entry: " << productIcon;

  {
    // The program the shortcut starts, as a person starts it from the menu.
    Program program(shortcut.target, L"");
    const HWND form = program.waitForWindow(L"TForm1");
    ASSERT_NE(form, nullptr) << "no Form1 from the installed program";
    EXPECT_EQ(textOf(form), L"Form1");
    std::this_thread::sleep_for(kPersonsPause);
    pressKeys(form, "alt+F4");
    EXPECT_EQ(program.waitForExit(), 0);
  }

  ASSERT_EQ(msiexec(L"/x \"" + thisMsi() + L"\" /qn"), 0);
  EXPECT_FALSE(fs::exists(installFolder())) << installFolder();
  EXPECT_TRUE(startMenuShortcuts().empty());
  EXPECT_TRUE(uninstallEntries().empty());
  EXPECT_TRUE(installedProducts().empty());
  EXPECT_FALSE(fs::exists(productIcon)) << productIcon;
}

TEST_F(Installer, TheSameMsiRunAgainRepairsTheInstalledProduct) {
  ASSERT_EQ(installSilently(thisMsi()), 0);
  const std::vector<fs::path> shortcuts = startMenuShortcuts();
  ASSERT_EQ(shortcuts.size(), 1u);
  fs::remove(installedProgram());
  fs::remove(shortcuts.front());

  ASSERT_EQ(installSilently(thisMsi()), 0);
  EXPECT_TRUE(fs::is_regular_file(installedProgram())) << "the program put back";
  EXPECT_EQ(startMenuShortcuts(), shortcuts) << "the shortcut put back";
  const std::vector<UninstallEntry> entries = uninstallEntries();
  ASSERT_EQ(entries.size(), 1u) << "repaired, not installed twice";
  EXPECT_EQ(entries.front().key, msiProperty(thisMsi(), L"ProductCode"));
}

struct ReplacementRow {
  const char* name;
  std::wstring (*first)();
  std::wstring (*second)();
  std::wstring versionAfter;
};

const ReplacementRow kReplacementRows[] = {
    {"the same version built again", thisMsi, rebuiltMsi, kThisVersion},
    {"a newer release over an older one", olderMsi, thisMsi, kThisVersion},
};

void PrintTo(const ReplacementRow& row, std::ostream* os) { *os << row.name; }

class Replacement : public Installer, public ::testing::WithParamInterface<ReplacementRow> {};

// One devcollect at a time: the second MSI removes the first product and
// installs its own.
TEST_P(Replacement, TheSecondMsiReplacesTheFirstProduct) {
  const ReplacementRow& row = GetParam();
  ASSERT_NE(msiProperty(row.first(), L"ProductCode"), msiProperty(row.second(), L"ProductCode"));
  ASSERT_EQ(installSilently(row.first()), 0);
  ASSERT_EQ(installSilently(row.second()), 0);
  const std::vector<UninstallEntry> entries = uninstallEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().key, msiProperty(row.second(), L"ProductCode"));
  EXPECT_EQ(entries.front().displayVersion, row.versionAfter);
  EXPECT_EQ(installedProducts().size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(installedProgram()));
  EXPECT_EQ(startMenuShortcuts().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, Replacement, ::testing::ValuesIn(kReplacementRows), devcollect::testing::RowName());

bool showsText(HWND box, const std::wstring& text) {
  for (const HWND label : childrenOf(box, L"Static")) {
    if (textOf(label) == text) return true;
  }
  return false;
}

TEST_F(Installer, AnOlderReleaseAfterANewerIsRefusedWithAMessage) {
  ASSERT_EQ(installSilently(thisMsi()), 0);
  const std::wstring installed = msiProperty(thisMsi(), L"ProductCode");

  EXPECT_EQ(installSilently(olderMsi()), static_cast<int>(kInstallFailure)) << "silently: an error status alone";
  {
    // With its window, the installer says why, and a person answers.
    Program installer(L"C:\\windows\\system32\\msiexec.exe", L"/i \"" + olderMsi() + L"\"");
    const HWND box = installer.waitForWindow(L"#32770");
    ASSERT_NE(box, nullptr) << "no message";
    EXPECT_TRUE(showsText(
        box, L"A newer version of devcollect is already installed. Remove it first to install this older one."));
    std::this_thread::sleep_for(kPersonsPause);
    pressKeys(box, "Return");
    EXPECT_EQ(installer.waitForExit(), static_cast<int>(kInstallFailure));
  }

  const std::vector<UninstallEntry> entries = uninstallEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().key, installed) << "the newer one stays";
  EXPECT_EQ(entries.front().displayVersion, kThisVersion);
  EXPECT_TRUE(fs::is_regular_file(installedProgram()));
}

}  // namespace
