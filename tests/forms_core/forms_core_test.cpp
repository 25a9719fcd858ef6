// The framework layer's shared part (devcollect_forms_core): the form
// description's notation, what a form may set, the agreement between a form
// class and its description, and the error box's text. The same program runs
// on Linux and, cross-built, under Wine.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "Unit1_dfm.h"
#include "forms/application.h"
#include "forms/controls.h"
#include "forms/form_errors.h"
#include "forms/form_layout.h"
#include "support/row_name.h"
#include "text/ansi_text.h"

namespace {

using devcollect::text::ansi;

TEST(ProgramForm, HoldsEveryPropertyOfTheMainWindow) {
  const FormLayout form = loadFormLayout(Unit1_dfm.text, Unit1_dfm.fileName);
  EXPECT_EQ(form.name, "Form1");
  EXPECT_EQ(form.className, "TForm1");
  EXPECT_EQ(form.bounds, (Bounds{192, 114, 570, 540}));
  EXPECT_EQ(form.caption, "Form1");
  EXPECT_EQ(form.color, SystemColor::BtnFace);
  EXPECT_EQ(form.font.charset, 1);
  EXPECT_EQ(form.font.color, SystemColor::WindowText);
  EXPECT_EQ(form.font.height, -11);
  EXPECT_EQ(form.font.name, "MS Sans Serif");
  EXPECT_EQ(form.font.style, FontStyles{});
  EXPECT_FALSE(form.oldCreateOrder);
  EXPECT_EQ(form.pixelsPerInch, 96);
  EXPECT_EQ(form.textHeight, 13);
  ASSERT_EQ(form.controls.size(), 2u);

  const ControlLayout& button = form.controls[0];
  EXPECT_EQ(button.name, "Button1");
  EXPECT_EQ(button.kind, ControlClass::Button);
  EXPECT_EQ(button.bounds, (Bounds{472, 464, 75, 25}));
  EXPECT_EQ(button.caption, "Button1");
  EXPECT_EQ(button.tabOrder, 0);
  EXPECT_EQ(button.onClick, "Button1Click");

  const ControlLayout& list = form.controls[1];
  EXPECT_EQ(list.name, "ListBox1");
  EXPECT_EQ(list.kind, ControlClass::ListBox);
  EXPECT_EQ(list.bounds, (Bounds{16, 16, 449, 473}));
  EXPECT_EQ(list.imeName, "한국어 입력 시스템 (IME 2000)");
  EXPECT_EQ(ansi(list.imeName), "\xC7\xD1\xB1\xB9\xBE\xEE \xC0\xD4\xB7\xC2 \xBD\xC3\xBD\xBA\xC5\xDB (IME 2000)");
  EXPECT_EQ(list.itemHeight, 13);
  EXPECT_EQ(list.tabOrder, 1);
}

// A form of one button, with `extra` lines among the form's properties.
std::string formWith(const std::string& extra) {
  return "object Form1: TForm1\n" + extra +
         "\n"
         "  object Button1: TButton\n"
         "    OnClick = Button1Click\n"
         "  end\n"
         "end\n";
}

struct GoodRow {
  const char* name;
  std::string text;
  std::function<void(const FormLayout&)> check;
};

const GoodRow kGoodRows[] = {
    {"doubled quote in a text", formWith("Caption = 'it''s'"),
     [](const FormLayout& f) { EXPECT_EQ(f.caption, "it's"); }},
    {"character numbers beside quoted parts", formWith("Caption = 'A'#54620'B'#33"),
     [](const FormLayout& f) { EXPECT_EQ(f.caption, "A한B!"); }},
    {"text joined across lines", formWith("Caption = 'one ' +\n    'two'"),
     [](const FormLayout& f) { EXPECT_EQ(f.caption, "one two"); }},
    {"empty text", formWith("Caption = ''"), [](const FormLayout& f) { EXPECT_EQ(f.caption, ""); }},
    {"signed numbers", formWith("Left = -8\nTop = +4\nFont.Height = -13"),
     [](const FormLayout& f) {
       EXPECT_EQ(f.bounds.left, -8);
       EXPECT_EQ(f.bounds.top, 4);
       EXPECT_EQ(f.font.height, -13);
     }},
    {"font styles", formWith("Font.Style = [fsBold, fsStrikeOut]"),
     [](const FormLayout& f) {
       EXPECT_EQ(f.font.style, (FontStyles{true, false, false, true}));
     }},
    {"charset by number", formWith("Font.Charset = 129"), [](const FormLayout& f) { EXPECT_EQ(f.font.charset, 129); }},
    {"windows line ends and blank lines", "object Form1: TForm1\r\n\r\n  Caption = 'x'\r\nend\r\n",
     [](const FormLayout& f) { EXPECT_EQ(f.caption, "x"); }},
    {"keywords in capitals", "OBJECT Form1: TForm1\n  Width = 1\nEND",
     [](const FormLayout& f) { EXPECT_EQ(f.bounds.width, 1); }},
    {"defaults for what is left out", "object Form1: TForm1\nend",
     [](const FormLayout& f) {
       EXPECT_EQ(f.font.name, "MS Sans Serif");
       EXPECT_EQ(f.pixelsPerInch, 96);
       EXPECT_TRUE(f.controls.empty());
     }},
    {"controls in tab order, not as written",
     "object Form1: TForm1\n"
     "  object B: TButton\n    TabOrder = 2\n  end\n"
     "  object L: TListBox\n    TabOrder = 0\n  end\n"
     "  object C: TButton\n    TabOrder = 1\n  end\n"
     "end",
     [](const FormLayout& f) {
       ASSERT_EQ(f.controls.size(), 3u);
       EXPECT_EQ(f.controls[0].name, "L");
       EXPECT_EQ(f.controls[1].name, "C");
       EXPECT_EQ(f.controls[2].name, "B");
     }},
};

void PrintTo(const GoodRow& row, std::ostream* os) { *os << row.name; }

class GoodDescription : public ::testing::TestWithParam<GoodRow> {};

TEST_P(GoodDescription, Loads) {
  const GoodRow& row = GetParam();
  row.check(loadFormLayout(row.text, "Test.dfm"));
}

INSTANTIATE_TEST_SUITE_P(Rows, GoodDescription, ::testing::ValuesIn(kGoodRows), devcollect::testing::RowName());

struct BadRow {
  const char* name;
  std::string text;
  std::string error;  // the whole text of the error
};

const BadRow kBadRows[] = {
    {"empty description", "  \n", "Test.dfm:2: empty form description"},
    {"unknown form property", formWith("Colour = clBtnFace"),
     "Test.dfm:2: Colour of Form1: TForm1 is not a known property"},
    {"unknown control property", "object Form1: TForm1\n  object Button1: TButton\n    Default = True\n  end\nend",
     "Test.dfm:3: Default of Button1: TButton is not a known property"},
    {"property of another control class",
     "object Form1: TForm1\n  object Button1: TButton\n    ItemHeight = 13\n  end\nend",
     "Test.dfm:3: ItemHeight of Button1: TButton is not a known property"},
    {"unknown control class", "object Form1: TForm1\n  object Edit1: TEdit\n  end\nend",
     "Test.dfm:2: Edit1: TEdit is not a known control class"},
    {"property set twice", formWith("Left = 1\nLeft = 2"), "Test.dfm:3: Left of Form1: TForm1 is set twice"},
    {"number for a text", formWith("Caption = 5"), "Test.dfm:2: Caption of Form1: TForm1 must be a quoted text"},
    {"text for a number", formWith("Width = '570'"), "Test.dfm:2: Width of Form1: TForm1 must be a number"},
    {"width beyond a window's reach", formWith("Width = 40000"),
     "Test.dfm:2: Width of Form1: TForm1 must lie between 0 and 32767"},
    {"number beyond 64 bits", formWith("Left = 99999999999999999999"), "Test.dfm:2: number out of range"},
    {"unknown colour", formWith("Color = clHotPink"),
     "Test.dfm:2: Color of Form1: TForm1 names no known colour: clHotPink"},
    {"unknown font style", formWith("Font.Style = [fsBlink]"),
     "Test.dfm:2: Font.Style of Form1: TForm1 has an unknown style: fsBlink"},
    {"not a boolean", formWith("OldCreateOrder = Maybe"),
     "Test.dfm:2: OldCreateOrder of Form1: TForm1 must be True or False"},
    {"text without its closing quote", formWith("Caption = 'Form1"), "Test.dfm:2: text without its closing quote"},
    {"character number zero", formWith("Caption = #0"), "Test.dfm:2: #0 is not a character"},
    {"surrogate character number", formWith("Caption = #55296"), "Test.dfm:2: #55296 is not a character"},
    {"text that is not utf8", formWith("Caption = '\xC7\xD1'"), "Test.dfm:2: text that is not UTF-8"},
    {"missing equals sign", formWith("Caption 'x'"), "Test.dfm:2: '=' expected after Caption"},
    {"missing value", "object Form1: TForm1\n  Caption =\nend", "Test.dfm:3: a value expected for Caption"},
    {"object without end", "object Form1: TForm1\n  Left = 1\n", "Test.dfm:1: object Form1 has no 'end'"},
    {"text after the root", "object Form1: TForm1\nend\nobject Form2: TForm2\nend",
     "Test.dfm:3: text after the end of Form1"},
    {"inherited root", "inherited Form1: TForm1\nend", "Test.dfm:1: 'object' expected"},
    {"missing class", "object Form1\nend", "Test.dfm:2: ':' expected after the object name Form1"},
    {"stray character", formWith("Left = 1;"), "Test.dfm:2: unexpected character ';'"},
    {"control holding an object",
     "object Form1: TForm1\n  object Button1: TButton\n    object Inner: TButton\n    end\n  end\nend",
     "Test.dfm:3: a TButton holds no objects"},
    {"two objects of one name",
     "object Form1: TForm1\n  object Button1: TButton\n  end\n  object Button1: TListBox\n  end\nend",
     "Test.dfm:4: a second object named Button1"},
};

void PrintTo(const BadRow& row, std::ostream* os) { *os << row.name; }

class BadDescription : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadDescription, IsAnErrorThatSaysWhatAndWhere) {
  const BadRow& row = GetParam();
  try {
    (void)loadFormLayout(row.text, "Test.dfm");
    FAIL() << "loaded";
  } catch (const FormError& error) {
    EXPECT_EQ(std::string(error.what()), row.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BadDescription, ::testing::ValuesIn(kBadRows), devcollect::testing::RowName());

// The fields and handler of the program's form class, as it binds them.
struct BindingRow {
  const char* name;
  std::string description;
  std::function<void(FormBindings&, TButton*&, TListBox*&)> bind;
  std::string error;  // empty: they agree
};

void bindAll(FormBindings& b, TButton*& button, TListBox*& list) {
  b.control("Button1", button).control("ListBox1", list).handler("Button1Click", [](TObject*) {});
}

const std::string kTwoControls =
    "object Form1: TForm1\n"
    "  object Button1: TButton\n"
    "    OnClick = Button1Click\n"
    "  end\n"
    "  object ListBox1: TListBox\n"
    "  end\n"
    "end\n";

const BindingRow kBindingRows[] = {
    {"all agree", kTwoControls, bindAll, ""},
    {"description object without a field", kTwoControls,
     [](FormBindings& b, TButton*& button, TListBox*&) {
       b.control("Button1", button).handler("Button1Click", [](TObject*) {});
     },
     "Test.dfm:5: TForm1 has no field for ListBox1"},
    {"field without a description object",
     "object Form1: TForm1\n  object Button1: TButton\n    OnClick = Button1Click\n  end\nend", bindAll,
     "Test.dfm:1: the description has no object ListBox1 for TForm1"},
    {"event naming a handler the class lacks",
     "object Form1: TForm1\n  object Button1: TButton\n    OnClick = Button1Klick\n  end\n"
     "  object ListBox1: TListBox\n  end\nend",
     bindAll, "Test.dfm:2: OnClick of Button1 names Button1Klick, which TForm1 does not have"},
    {"handler no event names",
     "object Form1: TForm1\n  object Button1: TButton\n  end\n  object ListBox1: TListBox\n  end\nend", bindAll,
     "Test.dfm:1: no event of the description names Button1Click"},
};

void PrintTo(const BindingRow& row, std::ostream* os) { *os << row.name; }

class Bindings : public ::testing::TestWithParam<BindingRow> {};

TEST_P(Bindings, AgreeInFullOrSayWhatIsMissing) {
  const BindingRow& row = GetParam();
  const FormLayout layout = loadFormLayout(row.description, "Test.dfm");
  FormBindings bindings;
  TButton* button = nullptr;
  TListBox* list = nullptr;
  row.bind(bindings, button, list);
  if (row.error.empty()) {
    EXPECT_NO_THROW(checkBindings(layout, bindings));
    return;
  }
  try {
    checkBindings(layout, bindings);
    FAIL() << "agreed";
  } catch (const FormError& error) {
    EXPECT_EQ(std::string(error.what()), row.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Bindings, ::testing::ValuesIn(kBindingRows), devcollect::testing::RowName());

TEST(Bindings, AControlOfTheWrongClassIsNamed) {
  const FormLayout layout = loadFormLayout("object Form1: TForm1\n  object Button1: TListBox\n  end\nend", "Test.dfm");
  TButton* button = nullptr;
  FormBindings bindings;
  bindings.control("Button1", button);
  try {
    checkBindings(layout, bindings);
    FAIL() << "agreed";
  } catch (const FormError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Test.dfm:2: Button1 is a TListBox in the description but a TButton in TForm1");
  }
}

struct ErrorTextRow {
  const char* name;
  std::function<void()> raise;
  std::string text;
};

const ErrorTextRow kErrorTextRows[] = {
    {"line refused", [] { throw LineInsertError(); }, "Unable to insert a line."},
    {"ends in a full stop", [] { throw std::runtime_error("Done."); }, "Done."},
    {"ends in a blank", [] { throw std::runtime_error("Done "); }, "Done "},
    {"ends in an exclamation mark", [] { throw std::runtime_error("Stop!"); }, "Stop!"},
    {"ends in a closing parenthesis", [] { throw std::runtime_error("(x)"); }, "(x)"},
    {"ends in a question mark, which comes after the full stop", [] { throw std::runtime_error("Why?"); }, "Why?."},
    {"ends in a digit", [] { throw std::runtime_error("Error 5"); }, "Error 5."},
    {"ends in a colon, which comes after the full stop", [] { throw std::runtime_error("a:"); }, "a:."},
    {"ends in a korean character", [] { throw std::runtime_error(ansi("오류")); }, ansi("오류") + "."},
    {"empty", [] { throw std::runtime_error(""); }, ""},
    {"not a std exception", [] { throw 42; }, "Unknown error."},
};

void PrintTo(const ErrorTextRow& row, std::ostream* os) { *os << row.name; }

class ErrorBoxText : public ::testing::TestWithParam<ErrorTextRow> {};

TEST_P(ErrorBoxText, AddsAFullStopWhereTheTextNeedsOne) {
  const ErrorTextRow& row = GetParam();
  std::exception_ptr error;
  try {
    row.raise();
  } catch (...) {
    error = std::current_exception();
  }
  EXPECT_EQ(errorBoxText(error), row.text);
}

INSTANTIATE_TEST_SUITE_P(Rows, ErrorBoxText, ::testing::ValuesIn(kErrorTextRows), devcollect::testing::RowName());

}  // namespace
