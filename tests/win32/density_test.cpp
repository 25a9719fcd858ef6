// The form on a screen of 120 or 144 pixels per inch (a session of that
// density, which the test's registration names in DEVCOLLECT_SESSION_DPI),
// made from the program's description for 96: the font's height scaled by
// the ratio of the densities, the controls' edges by the ratio of the font's
// new line height to the description's TextHeight of 13, the
// window's outer frame as described. The controls then cover more than the
// client area, and the scroll bars reach them.
//
// The session's density is the registry's LogPixels (wine-session --dpi),
// which every Wine reads alike; what differs is who sees it. Wine 8
// (Debian 12) gives it to every program. Wine 10 (Debian 13) gives it, as
// Windows does since Vista, only to a program that declares itself aware of
// the density, and 96 to any other, whose windows the system then scales
// itself. The test program carries the program's application manifest,
// which declares it aware (system DPI awareness), as devcollect.exe is.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Unit1_dfm.h"
#include "forms/application.h"
#include "win32/form_controls.h"
#include "win32/test_form.h"

namespace {

using devcollect::testing::controlOf;
using devcollect::testing::Place;
using devcollect::testing::placeOf;

// The font's height at each density: the description's -11 pixels at 96
// scaled by the densities, to the nearest pixel (-13.75, -16.5).
struct DensityRow {
  int density;
  int fontHeight;
};
constexpr DensityRow kDensityRows[] = {{120, -14}, {144, -17}};

// The height of a line of `font` on the screen.
int lineHeightOf(HFONT font) {
  const HDC screen = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  return static_cast<int>(metrics.tmHeight);
}

TEST(Density, ScalesTheFontByTheDensitiesAndTheControlsByTheFontsLineHeight) {
  const char* session = std::getenv("DEVCOLLECT_SESSION_DPI");
  ASSERT_NE(session, nullptr) << "DEVCOLLECT_SESSION_DPI names the session's density";
  const auto row = std::find_if(std::begin(kDensityRows), std::end(kDensityRows),
                                [&](const DensityRow& r) { return r.density == std::atoi(session); });
  ASSERT_NE(row, std::end(kDensityRows)) << "no row for " << session << " pixels per inch";
  const HDC screen = GetDC(nullptr);
  const int density = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(density, row->density) << "the session's screen";

  int argc = 0;
  TApplication application(argc, nullptr);
  TTestForm1 form(Unit1_dfm);
  const HWND window = form.Handle();
  const HWND button = controlOf(window, L"Button");
  const HWND list = controlOf(window, L"ListBox");
  ASSERT_NE(button, nullptr);
  ASSERT_NE(list, nullptr);

  const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
  LOGFONTW face{};
  ASSERT_EQ(GetObjectW(font, sizeof face, &face), static_cast<int>(sizeof face));
  EXPECT_EQ(face.lfHeight, row->fontHeight);
  EXPECT_EQ(SendMessageW(list, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  const int line = lineHeightOf(font);
  ASSERT_GT(line, 13) << "the larger font has taller lines";
  const auto scaled = [line](int pixels) { return static_cast<int>(std::lround(pixels * line / 13.0)); };
  // Edges are scaled, so that edges that meet at 96 meet here too: the
  // bottoms of both controls, 489 pixels down at 96.
  const auto scaledPlace = [&](int left, int top, int width, int height) {
    return Place{scaled(left), scaled(top), scaled(left + width) - scaled(left), scaled(top + height) - scaled(top)};
  };

  RECT outer;
  GetWindowRect(window, &outer);
  EXPECT_EQ(Place(outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top),
            Place(192, 114, 570, 540))
      << "the outer frame stays as described";
  const Place buttonAtPlace = scaledPlace(472, 464, 75, 25);
  const Place listAtPlace = scaledPlace(16, 16, 449, 473);
  EXPECT_EQ(placeOf(button), buttonAtPlace);
  EXPECT_EQ(placeOf(list), listAtPlace);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), scaled(13));

  // The scaled controls reach past the unscaled window both ways.
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
  SendMessageW(window, WM_HSCROLL, SB_RIGHT, 0);
  SendMessageW(window, WM_VSCROLL, SB_BOTTOM, 0);
  RECT client;
  GetClientRect(window, &client);
  const int dx = client.right - buttonAtPlace.right();
  const int dy = client.bottom - buttonAtPlace.bottom();
  EXPECT_EQ(placeOf(button), buttonAtPlace.movedBy(dx, dy)) << "at the far ends Button1's edges meet the client area's";
  EXPECT_EQ(placeOf(list), listAtPlace.movedBy(dx, dy));
}

}  // namespace
