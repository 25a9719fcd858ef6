// The Win32 side inside one program, without a person: the font and the
// controls that loading a description makes, the list's lines, the scroll
// bars that the window's size needs, and loading errors, which leave no
// window behind.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include <string>
#include <vector>

#include "Broken_dfm.h"
#include "Unit1_dfm.h"
#include "forms/application.h"
#include "forms/controls.h"
#include "forms/form_errors.h"
#include "support/row_name.h"
#include "text/ansi_text.h"
#include "win32/form_controls.h"
#include "win32/test_form.h"

namespace {

using devcollect::testing::controlOf;
using devcollect::testing::Place;
using devcollect::testing::placeOf;
using devcollect::text::ansi;

class Win32Form : public ::testing::Test {
 protected:
  int argc_ = 0;
  TApplication application_{argc_, nullptr};
};

BOOL CALLBACK countWindow(HWND, LPARAM counter) {
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

int topLevelWindowsOfThisThread() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), countWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST_F(Win32Form, ControlsUseTheFormsFont) {
  TTestForm1 form(Unit1_dfm);
  for (HWND control = GetWindow(form.Handle(), GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    ASSERT_EQ(GetObjectW(handle, sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    EXPECT_FALSE(font.lfItalic || font.lfUnderline || font.lfStrikeOut);
  }
  wchar_t className[16] = {};
  GetClassNameW(form.Handle(), className, 16);
  EXPECT_STREQ(className, L"TForm1");
  EXPECT_EQ(GetClassLongPtrW(form.Handle(), GCLP_HBRBACKGROUND),
            reinterpret_cast<ULONG_PTR>(GetSysColorBrush(COLOR_BTNFACE)));
  EXPECT_NE(GetClassLongPtrW(form.Handle(), GCLP_HICON), 0u) << "MAINICON";
}

// The application manifest, which this program links as the program does,
// at work: the form's controls are those of common controls 6, drawn in the
// desktop's visual style. (Its DPI setting changes nothing under Wine 8,
// which counts every program as aware of each screen's density;
// resources_test checks what Windows reads of it.)
TEST_F(Win32Form, TheManifestGivesTheFormTheControlsOfCommonControls6) {
  TTestForm1 form(Unit1_dfm);
  // A message that only the buttons of common controls 6 answer.
  SIZE ideal{};
  EXPECT_TRUE(SendMessageW(controlOf(form.Handle(), L"Button"), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
  EXPECT_GT(ideal.cx, 0);
}

TEST_F(Win32Form, ClickCallsTheBoundHandlerWithTheButtonOnlyWhileEnabled) {
  TTestForm1 form(Unit1_dfm);
  ASSERT_NE(form.Button1, nullptr);
  form.Button1->click();
  EXPECT_EQ(form.lastSender, form.Button1);
  form.lastSender = nullptr;
  form.Button1->setEnabled(false);
  EXPECT_FALSE(form.Button1->isEnabled());
  EXPECT_FALSE(IsWindowEnabled(GetWindow(form.Handle(), GW_CHILD)));
  form.Button1->click();
  EXPECT_EQ(form.lastSender, nullptr);
}

TEST_F(Win32Form, LinesComeBackAsAppendedAndARefusedLineChangesNothing) {
  TTestForm1 form(Unit1_dfm);
  TListBox& list = *form.ListBox1;
  EXPECT_EQ(list.appendLine(ansi("모든 폴더의 복사를 완료하였습니다.")), 0);
  EXPECT_EQ(list.appendLine("MainBoard Card = "), 1);
  EXPECT_EQ(list.appendLine(""), 2);
  EXPECT_EQ(list.lines(),
            (std::vector<std::string>{ansi("모든 폴더의 복사를 완료하였습니다."), "MainBoard Card = ", ""}));
  list.setRowLimit(3);
  try {
    (void)list.appendLine("one too many");
    FAIL() << "appended";
  } catch (const LineInsertError& error) {
    EXPECT_STREQ(error.what(), "Unable to insert a line");
  }
  EXPECT_EQ(list.lines().size(), 3u);
}

TEST_F(Win32Form, ABrokenDescriptionThrowsBeforeAnyWindowExists) {
  const int before = topLevelWindowsOfThisThread();
  try {
    TTestForm1 form(Broken_dfm);
    FAIL() << "loaded";
  } catch (const FormError& error) {
    EXPECT_STREQ(error.what(), "Broken.dfm:13: Default of Button1: TButton is not a known property");
  }
  EXPECT_EQ(topLevelWindowsOfThisThread(), before);
}

// Sizes the inside of `window` (its client area with any scroll bars) to
// `width` by `height`, as the frame of a window without bars takes it.
void sizeInside(HWND window, int width, int height) {
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE) & ~(WS_HSCROLL | WS_VSCROLL)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The controls cover 547 by 489 pixels of the client area (Button1's right
// and bottom edges). Sizes are the window's inside, bars included; a bar
// takes kBar pixels.
constexpr int kCoveredWidth = 547;
constexpr int kCoveredHeight = 489;
constexpr int kBar = 17;

struct InsideRow {
  const char* name;
  int width;
  int height;
  bool horizontalBar;
  bool verticalBar;
};

const InsideRow kInsideRows[] = {
    {"as large as the controls", kCoveredWidth, kCoveredHeight, false, false},
    {"a pixel narrower", kCoveredWidth - 1, 600, true, false},
    {"a pixel lower", 700, kCoveredHeight - 1, false, true},
    {"narrower with room for the bar", kCoveredWidth - 1, kCoveredHeight + kBar, true, false},
    {"narrower and the bar leaves it too low", kCoveredWidth - 1, kCoveredHeight + kBar - 1, true, true},
    {"lower and the bar leaves it too narrow", kCoveredWidth + kBar - 1, kCoveredHeight - 1, true, true},
    {"lower with room for the bar", kCoveredWidth + kBar, kCoveredHeight - 1, false, true},
    {"smaller both ways", 300, 250, true, true},
};

void PrintTo(const InsideRow& row, std::ostream* os) { *os << row.name; }

class Inside : public Win32Form, public ::testing::WithParamInterface<InsideRow> {};

// The window's own bars show only where its inside is smaller than the
// controls need; at their far ends Button1 stands at the client area's edge,
// both controls moved alike; grown back, the bars go and the controls stand
// at their places. Scrolled here by the bars' own requests; a person's
// scrolling is in scroll_test.cpp.
TEST_P(Inside, ShowsTheBarsThatItsSizeNeedsAndTheyReachTheControls) {
  const InsideRow& row = GetParam();
  ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), kBar);
  ASSERT_EQ(GetSystemMetrics(SM_CYHSCROLL), kBar);
  TTestForm1 form(Unit1_dfm);
  const HWND window = form.Handle();
  const HWND button = controlOf(window, L"Button");
  const HWND list = controlOf(window, L"ListBox");
  RECT client;
  GetClientRect(window, &client);
  const int openWidth = client.right;
  const int openHeight = client.bottom;
  const Place buttonAtPlace = placeOf(button);
  const Place listAtPlace = placeOf(list);

  sizeInside(window, row.width, row.height);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  EXPECT_EQ((style & WS_HSCROLL) != 0, row.horizontalBar);
  EXPECT_EQ((style & WS_VSCROLL) != 0, row.verticalBar);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, row.width - (row.verticalBar ? kBar : 0));
  EXPECT_EQ(client.bottom, row.height - (row.horizontalBar ? kBar : 0));
  EXPECT_EQ(placeOf(button), buttonAtPlace) << "a smaller window moves nothing";
  EXPECT_EQ(placeOf(list), listAtPlace);

  SendMessageW(window, WM_HSCROLL, SB_RIGHT, 0);
  SendMessageW(window, WM_VSCROLL, SB_BOTTOM, 0);
  const int dx = row.horizontalBar ? client.right - kCoveredWidth : 0;
  const int dy = row.verticalBar ? client.bottom - kCoveredHeight : 0;
  EXPECT_EQ(placeOf(button), buttonAtPlace.movedBy(dx, dy)) << "at the far ends Button1's edges meet the client area's";
  EXPECT_EQ(placeOf(list), listAtPlace.movedBy(dx, dy));

  sizeInside(window, openWidth, openHeight);
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
  EXPECT_EQ(placeOf(button), buttonAtPlace);
  EXPECT_EQ(placeOf(list), listAtPlace);
}

INSTANTIATE_TEST_SUITE_P(Rows, Inside, ::testing::ValuesIn(kInsideRows), devcollect::testing::RowName());

TEST_F(Win32Form, AFormIsGoneWithItsWindow) {
  HWND window = nullptr;
  {
    TTestForm1 form(Unit1_dfm);
    window = form.Handle();
    ASSERT_TRUE(IsWindow(window));
  }
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
