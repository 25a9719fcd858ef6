#pragma once
// What a form description means: the form's window and its controls with
// every property they may set, checked and typed. Both sides of the framework
// build their windows from this.
//
// Properties a form description may set (any other is an error):
//   the form:    Left, Top, Width, Height (outer frame, screen pixels),
//                Caption, Color, Font.Charset, Font.Color, Font.Height,
//                Font.Name, Font.Style, OldCreateOrder, PixelsPerInch,
//                TextHeight
//   TButton:     Left, Top, Width, Height (client pixels), Caption, TabOrder,
//                OnClick
//   TListBox:    Left, Top, Width, Height, ImeName, ItemHeight, TabOrder
// A property left out keeps the default below. Colours are the system
// colours clBtnFace, clBtnText, clWindow and clWindowText; a charset is
// DEFAULT_CHARSET, ANSI_CHARSET, HANGEUL_CHARSET or a number from 0 to 255;
// Font.Style is a set of fsBold, fsItalic, fsUnderline and fsStrikeOut.

#include <string>
#include <string_view>
#include <vector>

#include "forms/form_description.h"

enum class SystemColor { BtnFace, BtnText, Window, WindowText };

struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct FontStyles {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  friend bool operator==(const FontStyles&, const FontStyles&) = default;
};

struct FontLayout {
  int charset = 1;  // DEFAULT_CHARSET
  SystemColor color = SystemColor::WindowText;
  int height = -11;  // pixels at PixelsPerInch; negative: the characters' height
  std::string name = "MS Sans Serif";
  FontStyles style;
};

enum class ControlClass { Button, ListBox };

struct ControlLayout {
  ControlClass kind = ControlClass::Button;
  std::string name;
  std::string className;  // as written: TButton, TListBox
  Bounds bounds;          // in the form's client area
  std::string caption;    // TButton
  int tabOrder = 0;
  std::string onClick;  // TButton: the handler's name, empty for none
  std::string imeName;  // TListBox: UTF-8, empty for none
  int itemHeight = 13;  // TListBox
  int line = 0;         // where the object begins in the description
};

struct FormLayout {
  std::string fileName;
  std::string name;       // Form1
  std::string className;  // TForm1: also the window class's name
  Bounds bounds;
  std::string caption;
  SystemColor color = SystemColor::BtnFace;
  FontLayout font;
  bool oldCreateOrder = false;
  int pixelsPerInch = 96;
  int textHeight = 13;
  std::vector<ControlLayout> controls;  // in tab order (TabOrder, then as written)
};

// The layout of the description `root`, parsed from `fileName`. Throws
// FormError (file, line, what) for an unknown class or property, a property
// set twice, a value of the wrong kind or out of range, a nested object
// inside a control, or two objects of the same name.
[[nodiscard]] FormLayout readFormLayout(const FormObject& root, std::string_view fileName);

// Parses and reads `text` in one step; throws FormError as both do.
[[nodiscard]] FormLayout loadFormLayout(std::string_view text, std::string_view fileName);
