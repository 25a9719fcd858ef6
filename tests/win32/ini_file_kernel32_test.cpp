// TIniFile on the real kernel32 (GetPrivateProfileStringA under Wine): the
// program's lookups give what they give on Linux.

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "profile/ini_file.h"

namespace {

// A small INI file in a folder of its own, removed afterwards.
class KernelIniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    // GetTempPathA ends its path with a backslash, so the name is appended directly; the process
    // id keeps runs at the same time apart.
    folder_ = std::string(temp) + "devcollect-ini-" + std::to_string(GetCurrentProcessId());
    // Fails if the folder already exists, so a test never reads files left in it by another run.
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    path_ = folder_ + "\\12345678.ini";
    // Binary mode keeps each \r\n as written. The temporary stream closes at the end of this
    // statement, so the whole file is on disk before a test reads it.
    std::ofstream(path_, std::ios::binary) << "[Device Name]\r\n"
                                              "Graphic Card=VGA1\r\n"
                                              "Sound Card='Audio B'\r\n"
                                              "NetWork Card=\"LAN C\"\r\n"
                                              "[Copy Folder Path]\r\n"
                                              "VGA1=D:\\\xB5\xE5\xB6\xF3\xC0\xCC\xB9\xF6\\Video\r\n";
  }
  void TearDown() override {
    // The file goes first, because RemoveDirectoryA removes only an empty folder.
    DeleteFileA(path_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }

  std::string folder_;
  std::string path_;
};

TEST_F(KernelIniFile, GivesValuesDefaultsAndUnquotedValues) {
  const TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("Device Name", "Graphic Card", ""), "VGA1");
  EXPECT_EQ(ini.ReadString("device name", "GRAPHIC CARD", ""), "VGA1") << "names match without regard to case";
  EXPECT_EQ(ini.ReadString("Device Name", "MainBoard", ""), "") << "a missing key gives the default";
  // A default that is not empty shows that the default itself comes back, which the empty one
  // above cannot tell from an empty value.
  EXPECT_EQ(ini.ReadString("Device Name", "MainBoard", "none"), "none");
  EXPECT_EQ(ini.ReadString("Device Name", "Sound Card", ""), "Audio B") << "single quotes are taken off";
  EXPECT_EQ(ini.ReadString("Device Name", "NetWork Card", ""), "LAN C") << "double quotes are taken off";
  EXPECT_EQ(ini.ReadString("Copy Folder Path", "VGA1", ""), "D:\\\xB5\xE5\xB6\xF3\xC0\xCC\xB9\xF6\\Video")
      << "CP949 bytes pass as they are";
}

TEST_F(KernelIniFile, ReleasingCreatesNoFile) {
  const std::string missing = folder_ + "\\missing.ini";
  {
    // The inner block destroys the object before the file is looked for, so anything its
    // destructor wrote would be seen.
    const TIniFile ini(missing);
    EXPECT_EQ(ini.ReadString("Device Name", "Graphic Card", ""), "");
  }
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
