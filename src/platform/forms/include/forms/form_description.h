#pragma once
// The form description's text notation, as the framework's form files write
// it, parsed into a tree of objects and their properties:
//
//   object Form1: TForm1            an object: its name, a colon, its class
//     Left = 192                    a number, optionally signed
//     Caption = 'Form1'             a text: quoted parts ('' is one quote) and
//                                   #N characters (code point N), joined
//                                   directly or by '+' across lines
//     Color = clBtnFace             an identifier (True, False, names)
//     Font.Style = [fsBold]         a set of identifiers, possibly empty
//     object Button1: TButton       objects nest
//       OnClick = Button1Click
//     end
//   end
//
// Property names may be dotted (Font.Name). Texts are UTF-8, with a #N
// character written as UTF-8. Blank lines and leading blanks are ignored;
// nothing may follow the root's "end" but blanks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FormValue {
  enum class Kind { Number, Identifier, Text, Set };
  Kind kind = Kind::Number;
  std::int64_t number = 0;         // Number
  std::string text;                // Identifier, Text
  std::vector<std::string> items;  // Set
};

struct FormProperty {
  std::string name;
  FormValue value;
  int line = 0;
};

struct FormObject {
  std::string name;
  std::string className;
  std::vector<FormProperty> properties;  // in the order written
  std::vector<FormObject> children;      // in the order written
  int line = 0;
};

// Parses `text`. Throws FormError, naming `fileName` and the line, for any
// text that is not one well-formed root object.
[[nodiscard]] FormObject parseFormDescription(std::string_view text, std::string_view fileName);
