// The Win32 side of the framework layer as a person meets it: a program made
// from the program's form description, started in the Wine session, answered
// with real keys and clicks through the X server after a person's pause.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "support/row_name.h"
#include "text/ansi_text.h"
#include "win32/form_program.h"
#include "win32/screen_driver.h"

namespace {

using devcollect::testing::childrenOf;
using devcollect::testing::classOf;
using devcollect::testing::clickOn;
using devcollect::testing::FormProgram;
using devcollect::testing::kPersonsPause;
using devcollect::testing::listRows;
using devcollect::testing::pressKeys;
using devcollect::testing::Program;
using devcollect::testing::programFolder;
using devcollect::testing::rectInParent;
using devcollect::testing::textOf;
using devcollect::testing::waitFor;
using devcollect::text::ansi;

const std::wstring kApp = L"test_form_app.exe";
const std::wstring kTitle = L"test_form_app";  // the title that the program file's name gives

// Takes a position and a size, while RECT holds edges, so width and height are differences:
// Button1 at 472, 464 with 75 by 25 has its right edge at 547 and its bottom at 489. The checks
// are EXPECT, so one call reports each wrong side under the name in what.
void expectRect(const RECT& rect, int left, int top, int width, int height, const char* what) {
  EXPECT_EQ(rect.left, left) << what;
  EXPECT_EQ(rect.top, top) << what;
  EXPECT_EQ(rect.right - rect.left, width) << what;
  EXPECT_EQ(rect.bottom - rect.top, height) << what;
}

TEST(Form, OpensAtItsPlaceWithItsControlsAndTheFocusOnTheButton) {
  FormProgram app(L"lines");
  // ASSERT ends the test here, since the checks below are meaningless on a null window handle.
  ASSERT_NE(app.form(), nullptr);
  ASSERT_NE(app.button(), nullptr);
  ASSERT_NE(app.list(), nullptr);
  EXPECT_EQ(textOf(app.form()), L"Form1");
  RECT outer;
  GetWindowRect(app.form(), &outer);
  // GetWindowRect gives screen coordinates, so 192, 114 is the place on the screen; the two
  // controls below are measured within their parent.
  expectRect(outer, 192, 114, 570, 540, "outer frame");
  expectRect(rectInParent(app.button()), 472, 464, 75, 25, "Button1");
  expectRect(rectInParent(app.list()), 16, 16, 449, 473, "ListBox1");
  EXPECT_EQ(textOf(app.button()), L"Button1");

  const LONG style = GetWindowLongW(app.form(), GWL_STYLE);
  // The mask joins several style bits, so the result is compared with the whole mask; a test for
  // non-zero would pass with just one of them set.
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW) << "resizable, with system menu, minimise, maximise";
  const LONG listStyle = GetWindowLongW(app.list(), GWL_STYLE);
  EXPECT_EQ(listStyle & (LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | WS_HSCROLL), 0) << "unsorted, one row";
  EXPECT_NE(listStyle & LBS_NOINTEGRALHEIGHT, 0) << "keeps its exact height";
  EXPECT_NE(GetWindowLongW(app.list(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0) << "sunken border";
  EXPECT_EQ(SendMessageW(app.list(), LB_GETITEMHEIGHT, 0, 0), 13);
  EXPECT_EQ(GetWindowLongW(app.button(), GWL_STYLE) & BS_DEFPUSHBUTTON, 0) << "never a default button";
  // Owned by the application's window, which carries the title.
  const HWND owner = GetWindow(app.form(), GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(classOf(owner), L"TApplication");
  EXPECT_EQ(textOf(owner), kTitle);
  EXPECT_TRUE(app.focusIs(app.button()));
  EXPECT_EQ(app.closeByAltF4(), 0);
}

TEST(Keys, TabAndShiftTabMoveTheFocusInTabOrder) {
  FormProgram app(L"lines");
  // The starting point of the walk: with two controls, Tab goes button, list, button, and
  // Shift+Tab from the button goes round backwards to the list first.
  ASSERT_TRUE(app.focusIs(app.button()));
  pressKeys(app.form(), "Tab");
  EXPECT_TRUE(app.focusIs(app.list()));
  pressKeys(app.form(), "Tab");
  EXPECT_TRUE(app.focusIs(app.button())) << "round to the first";
  pressKeys(app.form(), "shift+Tab");
  EXPECT_TRUE(app.focusIs(app.list()));
  pressKeys(app.form(), "shift+Tab");
  EXPECT_TRUE(app.focusIs(app.button()));
  EXPECT_EQ(app.closeByAltF4(), 0);
}

struct KeyRow {
  const char* name;
  // Key names separated by spaces and sent in one call: "Tab Return" first moves the focus to the
  // list and then presses Enter there.
  const char* keys;  // pressed with the focus on Button1
  // Also the number of rows expected, because the "lines" handler appends one row for each click.
  int clicks;
};

const KeyRow kKeyRows[] = {
    {"space presses the focused button", "space", 1},
    {"enter presses the focused button", "Return", 1},
    {"esc does nothing", "Escape", 0},
    {"enter on the list does nothing", "Tab Return", 0},
    {"space on the list does nothing", "Tab space", 0},
    {"two presses two clicks", "space Return", 2},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyRow;
// a failure then shows the row's name instead of its raw bytes.
void PrintTo(const KeyRow& row, std::ostream* os) { *os << row.name; }

// Each row starts a program of its own, so the click count in the list begins at 1 every time.
class Keys : public ::testing::TestWithParam<KeyRow> {};

TEST_P(Keys, PressTheButtonOnlyWhereTheyShould) {
  const KeyRow& row = GetParam();
  FormProgram app(L"lines");
  ASSERT_TRUE(app.focusIs(app.button()));
  pressKeys(app.form(), row.keys);
  // The clicks that should come, and time for one that should not.
  waitFor([&] { return static_cast<int>(listRows(app.list()).size()) >= row.clicks; });
  // The wait above asks for at least row.clicks, which a row expecting 0 meets from the start.
  // This fixed delay lets a surplus click show up before the exact count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto rows = listRows(app.list());
  ASSERT_EQ(static_cast<int>(rows.size()), row.clicks);
  // A row that expects no clicks has an empty list by now, and rows[0] would read past its end.
  if (row.clicks > 0) {
    EXPECT_EQ(rows[0], ansi("눌림 1 Button1"));
  }
  EXPECT_EQ(app.closeByAltF4(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, Keys, ::testing::ValuesIn(kKeyRows), devcollect::testing::RowName());

TEST(Mouse, AClickRunsTheHandlerWithTheButtonAsSenderAndLinesStayInOrder) {
  FormProgram app(L"lines");
  // The loop does not wait for a row between clicks; the number in each line shows afterwards
  // whether the rows kept their order.
  for (int i = 0; i < 3; ++i) clickOn(app.button());
  ASSERT_TRUE(waitFor([&] { return listRows(app.list()).size() == 3; }));
  EXPECT_EQ(listRows(app.list()),
            (std::vector<std::string>{ansi("눌림 1 Button1"), ansi("눌림 2 Button1"), ansi("눌림 3 Button1")}));
  EXPECT_EQ(app.closeByAltF4(), 0);
}

// What a box shows: its text, its icon, its buttons.
struct BoxContent {
  std::wstring caption;
  std::wstring text;
  bool icon = false;
  std::vector<std::wstring> buttons;
  // Runs parallel to buttons: the same index means the same button. The id does not change with
  // the system's language, as the caption may.
  std::vector<int> buttonIds;
};

// Reads the box through its child windows: Static controls hold the text and the icon, Button
// controls the answers. If several Static controls have text, the last one wins.
BoxContent contentOf(HWND box) {
  BoxContent content;
  content.caption = textOf(box);
  for (HWND child : childrenOf(box, L"Static")) {
    // The type is a number in the low bits, not a set of flags: SS_ICON is 3, which shares bits
    // with SS_CENTER (1) and SS_RIGHT (2). So the type is masked out and compared whole.
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      // An icon control without a picture does not count, and a later one cannot undo an icon
      // already found.
      content.icon = content.icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
    } else if (!textOf(child).empty()) {
      content.text = textOf(child);
    }
  }
  for (HWND button : childrenOf(box, L"Button")) {
    content.buttons.push_back(textOf(button));
    content.buttonIds.push_back(GetDlgCtrlID(button));
  }
  return content;
}

struct CloseRow {
  const char* name;
  // Gets the box that is open and has to make it go away; the test itself waits for that and
  // checks that the outcome is the same for each way.
  std::function<void(HWND box)> close;
};

const CloseRow kCloseRows[] = {
    {"enter", [](HWND box) { pressKeys(box, "Return"); }},
    {"esc", [](HWND box) { pressKeys(box, "Escape"); }},
    {"a click on ok", [](HWND box) { clickOn(childrenOf(box, L"Button").at(0)); }},
    {"the close button", [](HWND box) { pressKeys(box, "alt+F4"); }},
};

void PrintTo(const CloseRow& row, std::ostream* os) { *os << row.name; }

class MessageBoxCloses : public ::testing::TestWithParam<CloseRow> {};

TEST_P(MessageBoxCloses, CentredCaptionedWithTheTitleWithoutIconAndModal) {
  FormProgram app(L"message");
  ASSERT_TRUE(app.focusIs(app.button()));
  clickOn(app.button());
  const HWND box = app.waitForBox();
  ASSERT_NE(box, nullptr);
  const BoxContent content = contentOf(box);
  EXPECT_EQ(content.caption, kTitle);
  EXPECT_EQ(content.text, L"메시지 1");
  EXPECT_FALSE(content.icon);
  EXPECT_EQ(content.buttons, std::vector<std::wstring>{L"OK"});
  RECT rect;
  GetWindowRect(box, &rect);
  // The middle is half the sum of the edges. Whole-number division can drop half a pixel, hence
  // the tolerance of 1.
  EXPECT_NEAR((rect.left + rect.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1) << "centred on the screen";
  EXPECT_NEAR((rect.top + rect.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  EXPECT_FALSE(IsWindowEnabled(app.form())) << "modal: the form takes no input";

  std::this_thread::sleep_for(kPersonsPause);
  GetParam().close(box);
  ASSERT_TRUE(waitFor([&] { return !IsWindow(box); }));
  // The handler enables Button1 only after its box has returned, so a closed box does not yet mean
  // a finished handler. The focus and the rows are checked after this wait.
  EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(app.button()) != FALSE; }));
  // The button was off while the box closed, so the focus went to the list.
  EXPECT_TRUE(app.focusIs(app.list()));
  // The line was appended before the box opened; a second row would mean that the handler had run
  // again.
  EXPECT_EQ(listRows(app.list()).size(), 1u);
  EXPECT_EQ(app.closeByAltF4(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, MessageBoxCloses, ::testing::ValuesIn(kCloseRows), devcollect::testing::RowName());

TEST(Close, IsRefusedWhileAHandlerRunsAndEndsTheProgramAfterwards) {
  FormProgram app(L"message");
  clickOn(app.button());
  const HWND box = app.waitForBox();
  ASSERT_NE(box, nullptr);
  // As the taskbar entry's Close would ask, while the handler waits in its box.
  PostMessageW(app.form(), WM_CLOSE, 0, 0);
  std::this_thread::sleep_for(kPersonsPause);
  EXPECT_TRUE(IsWindow(app.form())) << "the form stays while its handler runs";
  EXPECT_TRUE(IsWindow(box));
  pressKeys(box, "Return");
  // Enabling Button1 is the last step of the "message" handler, so this marks its end; only then
  // is the close by Alt+F4 tried.
  ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(app.button()) != FALSE; }));
  EXPECT_EQ(listRows(app.list()).size(), 1u) << "the handler ran to its end";
  EXPECT_EQ(app.closeByAltF4(), 0);
}

struct ErrorRow {
  const char* name;
  const wchar_t* handler;
  std::wstring text;
  bool buttonEnabledAfter;  // the handler that failed had turned it off
};

// The "throw" text is raised without a full stop and shown with one. The "full" handler limits the
// list to one row and appends twice, so the second append fails; it never touches Button1, which
// stays enabled.
const ErrorRow kErrorRows[] = {
    {"an error of the handler", L"throw", L"처리기 오류.", false},
    {"a line the list refuses", L"full", L"Unable to insert a line.", true},
};

void PrintTo(const ErrorRow& row, std::ostream* os) { *os << row.name; }

class ErrorBox : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(ErrorBox, ShowsTheErrorWithTheStopIconAndTheProgramGoesOn) {
  const ErrorRow& row = GetParam();
  FormProgram app(row.handler);
  clickOn(app.button());
  const HWND box = app.waitForBox();
  ASSERT_NE(box, nullptr);
  const BoxContent content = contentOf(box);
  EXPECT_EQ(content.caption, kTitle);
  EXPECT_EQ(content.text, row.text);
  EXPECT_TRUE(content.icon);
  // Checked by id because the caption may be translated.
  EXPECT_EQ(content.buttonIds, std::vector<int>{IDOK}) << "the system's one OK button, in its language";
  EXPECT_FALSE(IsWindowEnabled(app.form()));
  std::this_thread::sleep_for(kPersonsPause);
  pressKeys(box, "Return");
  ASSERT_TRUE(waitFor([&] { return !IsWindow(box); }));
  EXPECT_TRUE(IsWindow(app.form())) << "the form stays open";
  EXPECT_EQ(IsWindowEnabled(app.button()) != FALSE, row.buttonEnabledAfter);
  // The click gave the button the focus; a button turned off lost it.
  EXPECT_TRUE(app.focusIs(row.buttonEnabledAfter ? app.button() : app.list()));
  // One row in both cases: "throw" appends before it raises, and "full" keeps the first of its two
  // lines.
  EXPECT_EQ(listRows(app.list()).size(), 1u);
  EXPECT_EQ(app.closeByAltF4(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ErrorBox, ::testing::ValuesIn(kErrorRows), devcollect::testing::RowName());

TEST(StartUp, ABrokenDescriptionIsAnErrorBoxAndTheProgramEnds) {
  // Uses Program and not FormProgram, as there is no form to find. The description is loaded in
  // the form's constructor, so the error comes before the message loop; #32770 is the window class
  // of system dialogs.
  Program program(programFolder() + kApp, L"broken");
  const HWND box = program.waitForWindow(L"#32770");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(program.findWindow(L"TForm1", false), nullptr) << "no form was made";
  const BoxContent content = contentOf(box);
  EXPECT_EQ(content.text, L"Broken.dfm:13: Default of Button1: TButton is not a known property.");
  EXPECT_TRUE(content.icon);
  std::this_thread::sleep_for(kPersonsPause);
  pressKeys(box, "Return");
  EXPECT_EQ(program.waitForExit(), 1);
}

struct ShowRow {
  const char* name;
  WORD request;
  // Also gives the expected state of the application's window, inverted: a form that is not
  // visible goes with a minimised owner.
  bool visible;
  bool maximised;
};

const ShowRow kShowRows[] = {
    {"normal", SW_SHOWNORMAL, true, false},
    {"maximised", SW_SHOWMAXIMIZED, true, true},
    {"minimised without activation", SW_SHOWMINNOACTIVE, false, false},
};

void PrintTo(const ShowRow& row, std::ostream* os) { *os << row.name; }

class ShowRequest : public ::testing::TestWithParam<ShowRow> {};

TEST_P(ShowRequest, IsHonouredAtStart) {
  const ShowRow& row = GetParam();
  FormProgram app(L"lines", row.request);
  ASSERT_NE(app.form(), nullptr);
  // A state that should not come, such as maximised in the normal row, cannot be waited for, so
  // the start gets a fixed time to settle.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(IsWindowVisible(app.form()) != FALSE, row.visible);
  EXPECT_EQ(IsZoomed(app.form()) != FALSE, row.maximised);
  const HWND owner = GetWindow(app.form(), GW_OWNER);
  EXPECT_EQ(IsIconic(owner) != FALSE, !row.visible) << "a minimised start minimises the application's window";
  // Posted instead of typed, because in the minimised row there is no visible form to take Alt+F4.
  PostMessageW(app.form(), WM_CLOSE, 0, 0);
  EXPECT_EQ(app.program().waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShowRequest, ::testing::ValuesIn(kShowRows), devcollect::testing::RowName());

struct TitleRow {
  const char* name;
  std::wstring fileName;
  std::wstring title;
};

// TOOL.EXE keeps its first capital and lowers the rest. my.tool.exe gives "my"; a cut at the last
// full stop would give "my.tool".
const TitleRow kTitleRows[] = {
    {"capitals", L"TOOL.EXE", L"Tool"},
    {"cut at the first full stop", L"my.tool.exe", L"my"},
};

void PrintTo(const TitleRow& row, std::ostream* os) { *os << row.name; }

class Title : public ::testing::TestWithParam<TitleRow> {};

TEST_P(Title, ComesFromTheProgramFilesName) {
  const TitleRow& row = GetParam();
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // GetTempPathW ends its path with a backslash, so the name follows directly. The process id
  // keeps test runs at the same time apart.
  const std::wstring folder = std::wstring(temp) + L"title-" + std::to_wstring(GetCurrentProcessId());
  // The result is not checked, since the folder may already exist; if it is missing, the copy
  // below fails the test.
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring copy = folder + L"\\" + row.fileName;
  ASSERT_TRUE(CopyFileW((programFolder() + kApp).c_str(), copy.c_str(), FALSE));
  {
    // The "message" handler is used because its box carries the title as caption. The inner block
    // ends app before the copy is deleted, as Windows does not delete the file of a running
    // program.
    FormProgram app(L"message", SW_SHOWNORMAL, copy);
    clickOn(app.button());
    const HWND box = app.waitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(textOf(box), row.title);
    std::this_thread::sleep_for(kPersonsPause);
    pressKeys(box, "Return");
    ASSERT_TRUE(waitFor([&] { return !IsWindow(box); }));
    EXPECT_EQ(app.closeByAltF4(), 0);
  }
  // The file goes first, because RemoveDirectoryW only removes an empty folder.
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(Rows, Title, ::testing::ValuesIn(kTitleRows), devcollect::testing::RowName());

}  // namespace
