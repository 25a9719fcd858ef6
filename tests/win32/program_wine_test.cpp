// The real devcollect.exe under Wine, used as a person uses it: a fresh
// result folder in the prefix's C:, the device folders on drive D: (a folder
// of the session, mapped in the prefix), Button1 clicked through the X server
// after a person's pause, the lines read back from its list as CP949 bytes
// while the final box is up, the box answered with Enter, the copies compared
// with their sources, and the window closed with Alt+F4: exit status 0.
//
// The result configuration file and the run's lines are the station's of
// tests/fixtures (station.ini, station.lines), which the build puts beside
// this program (fixtures\) and the Linux build's program_qt_test reads too.
//
// Wine's shell renames nothing on a collision and creates a missing
// destination without asking, so the run copies into a result folder that
// holds none of the names.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/run_lines.h"
#include "text/ansi_text.h"
#include "win32/screen_driver.h"

namespace {

namespace fs = std::filesystem;
using devcollect::testing::childrenOf;
using devcollect::testing::clickOn;
using devcollect::testing::kPersonsPause;
using devcollect::testing::listRows;
using devcollect::testing::pressKeys;
using devcollect::testing::Program;
using devcollect::testing::programFolder;
using devcollect::testing::textOf;
using devcollect::testing::waitFor;
using devcollect::text::ansi;

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of the fixture `name` beside this program.
std::string fixture(const std::wstring& name) {
  const fs::path path = programFolder() + L"fixtures\\" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read the fixture " + path.string());
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every entry under `root` by its path relative to it: "<folder>" for a
// folder, else the file's bytes.
std::map<std::wstring, std::string> treeOf(const fs::path& root) {
  std::map<std::wstring, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::wstring name = fs::relative(entry.path(), root).wstring();
    if (entry.is_directory()) {
      tree[name] = "<folder>";
    } else {
      std::ifstream file(entry.path(), std::ios::binary);
      tree[name].assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
  }
  return tree;
}

// The station: the result folder C:\Result with the result configuration
// file, and under D: the four device folders that it names. Both go at the
// end, whatever happened.
class Station {
 public:
  Station() {
    // The prefix is the run's own: a result folder left by an earlier test
    // of the same run goes, so that no copy meets a name already there.
    std::error_code ignored;
    fs::remove_all(result_, ignored);
    fs::remove_all(drivers_.parent_path(), ignored);
    const std::vector<std::pair<std::wstring, std::string>> files = {
        {L"그래픽\\vga.sys", std::string("MZ\0\x01\xFF video", 10)},
        {L"그래픽\\설정\\vga.inf", "[Version]\r\n"},
        {L"사운드\\sound.sys", "sound"},
        {L"사운드\\empty.txt", ""},
        {L"네트워크\\lan.sys", std::string(70000, 'n')},
        {L"메인보드\\board.sys", "board"},
    };
    for (const auto& [name, bytes] : files) writeFile(drivers_ / name, bytes);
    fs::create_directories(drivers_ / L"메인보드\\빈 폴더");
    // The station's file is CP949, as the program reads it.
    writeFile(result_ / L"12345678\\12345678.ini", ansi(fixture(L"station.ini")));
  }
  ~Station() {
    std::error_code ignored;
    fs::remove_all(result_, ignored);
    fs::remove_all(drivers_.parent_path(), ignored);
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  [[nodiscard]] const fs::path& result() const { return result_; }
  [[nodiscard]] const fs::path& drivers() const { return drivers_; }

 private:
  fs::path result_ = L"C:\\Result";
  fs::path drivers_ = L"D:\\devcollect-station\\드라이버";
};

HWND onlyChild(HWND parent, const std::wstring& className) {
  const auto found = childrenOf(parent, className);
  return found.size() == 1 ? found.front() : nullptr;
}

TEST(Program, CopiesTheFourFoldersAndReportsEachStep) {
  Station station;
  Program program(programFolder() + L"devcollect.exe", L"");
  const HWND form = program.waitForWindow(L"TForm1");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(textOf(form), L"Form1");
  const HWND button = onlyChild(form, L"Button");
  const HWND list = onlyChild(form, L"ListBox");
  ASSERT_NE(button, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitFor([&] { return program.focus() == button; }, std::chrono::milliseconds(3000)));

  std::this_thread::sleep_for(kPersonsPause);
  clickOn(button);
  const HWND box = program.waitForWindow(L"#32770");
  ASSERT_NE(box, nullptr) << "no final box; lines so far: " << listRows(list).size();
  EXPECT_EQ(textOf(box), L"devcollect") << "captioned with the title from the program file's name";
  const std::string difference = devcollect::testing::runDifference(listRows(list),
                                                                    devcollect::testing::runLines(fixture(L"station.lines")));
  EXPECT_TRUE(difference.empty()) << difference;
  EXPECT_FALSE(IsWindowEnabled(button)) << "disabled until the final box is closed";

  std::this_thread::sleep_for(kPersonsPause);
  pressKeys(box, "Return");
  ASSERT_TRUE(waitFor([&] { return !IsWindow(box); }));
  EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(button) != FALSE; }));

  int order = 0;
  for (const wchar_t* device : {L"그래픽", L"사운드", L"네트워크", L"메인보드"}) {
    SCOPED_TRACE(::testing::Message() << "device " << ++order);
    ASSERT_TRUE(fs::is_directory(station.result() / device));
    EXPECT_EQ(treeOf(station.result() / device), treeOf(station.drivers() / device));
  }
  std::this_thread::sleep_for(kPersonsPause);
  pressKeys(form, "alt+F4");
  EXPECT_EQ(program.waitForExit(), 0);
}

}  // namespace
