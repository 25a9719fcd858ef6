/*
 * Turns a parsed form description into a FormLayout, checking names, kinds and ranges on the way.
 * readFormLayout fills the form from the root object's properties, then makes a ControlLayout from
 * each child and puts the controls in tab order. Both levels go through applyProperties, which
 * looks a property up in the rule table for its class; the rule's setter takes the value out
 * through a ValueReader and stores it. Whatever does not fit raises FormError with the file name
 * and line, so a caller gets a complete layout or an exception.
 */
#include "forms/form_layout.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

#include "forms/form_errors.h"

namespace {

// Reads one property's value as the kind its setter needs.
class ValueReader {
 public:
  ValueReader(const FormProperty& property, const std::string& owner, std::string_view fileName)
      : property_(property), owner_(owner), fileName_(fileName) {}

  // Being noreturn, it can end the value-returning readers below without a return statement. A
  // message reads like "a.dfm:12: Width of Button1: TButton must be a number".
  [[noreturn]] void fail(const std::string& message) const {
    throw FormError(std::string(fileName_) + ":" + std::to_string(property_.line) + ": " + property_.name + " of " +
                    owner_ + " " + message);
  }

  int number(int least = std::numeric_limits<int>::min(), int most = std::numeric_limits<int>::max()) const {
    if (property_.value.kind != FormValue::Kind::Number) fail("must be a number");
    // Compared as the 64-bit value, before the cast, so an oversized number is refused instead of
    // wrapping: 4294967297 fails here and does not become 1.
    if (property_.value.number < least || property_.value.number > most) {
      fail("must lie between " + std::to_string(least) + " and " + std::to_string(most));
    }
    return static_cast<int>(property_.value.number);
  }

  const std::string& text() const {
    if (property_.value.kind != FormValue::Kind::Text) fail("must be a quoted text");
    return property_.value.text;
  }

  const std::string& identifier() const {
    if (property_.value.kind != FormValue::Kind::Identifier) fail("must be a name");
    return property_.value.text;
  }

  bool boolean() const {
    const std::string& name = identifier();
    if (name == "True") return true;
    if (name == "False") return false;
    fail("must be True or False");
  }

  SystemColor color() const {
    const std::string& name = identifier();
    if (name == "clBtnFace") return SystemColor::BtnFace;
    if (name == "clBtnText") return SystemColor::BtnText;
    if (name == "clWindow") return SystemColor::Window;
    if (name == "clWindowText") return SystemColor::WindowText;
    fail("names no known colour: " + name);
  }

  // A number is taken as it stands if it fits in 0 to 255, so 129 and HANGEUL_CHARSET give the
  // same result.
  int charset() const {
    if (property_.value.kind == FormValue::Kind::Number) return number(0, 255);
    const std::string& name = identifier();
    if (name == "DEFAULT_CHARSET") return 1;
    if (name == "ANSI_CHARSET") return 0;
    if (name == "HANGEUL_CHARSET") return 129;
    fail("names no known charset: " + name);
  }

  FontStyles styles() const {
    if (property_.value.kind != FormValue::Kind::Set) fail("must be a set such as [fsBold]");
    FontStyles styles;
    for (const std::string& item : property_.value.items) {
      // Points at the flag the item turns on, so one null test covers every unknown name.
      // Repeating an item is harmless, and an empty set returns the FontStyles defaults.
      bool* flag = item == "fsBold"        ? &styles.bold
                   : item == "fsItalic"    ? &styles.italic
                   : item == "fsUnderline" ? &styles.underline
                   : item == "fsStrikeOut" ? &styles.strikeOut
                                           : nullptr;
      if (flag == nullptr) fail("has an unknown style: " + item);
      *flag = true;
    }
    return styles;
  }

  // Checks only that the value is an identifier; whether a handler of that name exists is left to
  // checkBindings, which TForm::loadForm calls later.
  std::string handlerName() const { return identifier(); }

 private:
  // The reader copies none of these, so it must not outlive the property, the owner text or the
  // file name. applyProperties keeps to this by making a fresh one for each pass of its loop.
  const FormProperty& property_;
  const std::string& owner_;
  std::string_view fileName_;
};

template <typename Target>
using Setter = std::function<void(const ValueReader&, Target&)>;

template <typename Target>
struct PropertyRule {
  // A view, so the characters must outlive the table; the rows use string literals.
  std::string_view name;
  Setter<Target> set;
};

constexpr int kMaxPixels = 32767;  // what a window's coordinates hold

// Applies the properties in written order. One that is left out keeps the value the target already
// had, and none is required.
template <typename Target>
void applyProperties(const FormObject& object, const std::vector<PropertyRule<Target>>& rules, Target& target,
                     std::string_view fileName) {
  const std::string owner = object.name + ": " + object.className;
  std::set<std::string> seen;
  for (const FormProperty& property : object.properties) {
    const ValueReader reader(property, owner, fileName);
    // The whole name is compared, case included; a dotted name such as Font.Name is a single key,
    // not a path.
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.name == property.name; });
    if (rule == rules.end()) reader.fail("is not a known property");
    // Tested before the setter runs, so a repeat never overwrites: with Width = 75 and later Width
    // = 80, the second line is reported.
    if (!seen.insert(property.name).second) reader.fail("is set twice");
    rule->set(reader, target);
  }
}

const std::vector<PropertyRule<FormLayout>>& formRules() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Positions may be negative, sizes may not.
  static const std::vector<PropertyRule<FormLayout>> rules = {
      {"Left", [](const ValueReader& r, FormLayout& f) { f.bounds.left = r.number(-kMaxPixels, kMaxPixels); }},
      {"Top", [](const ValueReader& r, FormLayout& f) { f.bounds.top = r.number(-kMaxPixels, kMaxPixels); }},
      {"Width", [](const ValueReader& r, FormLayout& f) { f.bounds.width = r.number(0, kMaxPixels); }},
      {"Height", [](const ValueReader& r, FormLayout& f) { f.bounds.height = r.number(0, kMaxPixels); }},
      {"Caption", [](const ValueReader& r, FormLayout& f) { f.caption = r.text(); }},
      {"Color", [](const ValueReader& r, FormLayout& f) { f.color = r.color(); }},
      {"Font.Charset", [](const ValueReader& r, FormLayout& f) { f.font.charset = r.charset(); }},
      {"Font.Color", [](const ValueReader& r, FormLayout& f) { f.font.color = r.color(); }},
      {"Font.Height", [](const ValueReader& r, FormLayout& f) { f.font.height = r.number(-1000, 1000); }},
      {"Font.Name", [](const ValueReader& r, FormLayout& f) { f.font.name = r.text(); }},
      {"Font.Style", [](const ValueReader& r, FormLayout& f) { f.font.style = r.styles(); }},
      {"OldCreateOrder", [](const ValueReader& r, FormLayout& f) { f.oldCreateOrder = r.boolean(); }},
      {"PixelsPerInch", [](const ValueReader& r, FormLayout& f) { f.pixelsPerInch = r.number(1, 10000); }},
      {"TextHeight", [](const ValueReader& r, FormLayout& f) { f.textHeight = r.number(1, 1000); }},
  };
  return rules;
}

// The properties every control has.
std::vector<PropertyRule<ControlLayout>> controlRules() {
  // Returned by value because each control class appends its own rules to its own copy.
  return {
      {"Left", [](const ValueReader& r, ControlLayout& c) { c.bounds.left = r.number(-kMaxPixels, kMaxPixels); }},
      {"Top", [](const ValueReader& r, ControlLayout& c) { c.bounds.top = r.number(-kMaxPixels, kMaxPixels); }},
      {"Width", [](const ValueReader& r, ControlLayout& c) { c.bounds.width = r.number(0, kMaxPixels); }},
      {"Height", [](const ValueReader& r, ControlLayout& c) { c.bounds.height = r.number(0, kMaxPixels); }},
      {"TabOrder", [](const ValueReader& r, ControlLayout& c) { c.tabOrder = r.number(0, kMaxPixels); }},
  };
}

const std::vector<PropertyRule<ControlLayout>>& buttonRules() {
  // The lambda lets the table be extended once, during the static's initialisation. Caption and
  // OnClick exist only here, so a list box that sets either is refused as having an unknown
  // property.
  static const std::vector<PropertyRule<ControlLayout>> rules = [] {
    auto all = controlRules();
    all.push_back({"Caption", [](const ValueReader& r, ControlLayout& c) { c.caption = r.text(); }});
    all.push_back({"OnClick", [](const ValueReader& r, ControlLayout& c) { c.onClick = r.handlerName(); }});
    return all;
  }();
  return rules;
}

const std::vector<PropertyRule<ControlLayout>>& listBoxRules() {
  static const std::vector<PropertyRule<ControlLayout>> rules = [] {
    auto all = controlRules();
    all.push_back({"ImeName", [](const ValueReader& r, ControlLayout& c) { c.imeName = r.text(); }});
    all.push_back({"ItemHeight", [](const ValueReader& r, ControlLayout& c) { c.itemHeight = r.number(1, 255); }});
    return all;
  }();
  return rules;
}

// For errors about an object as a whole, where there is no property and so no ValueReader to
// report through.
[[noreturn]] void failAt(std::string_view fileName, int line, const std::string& message) {
  throw FormError(std::string(fileName) + ":" + std::to_string(line) + ": " + message);
}

ControlLayout readControl(const FormObject& object, std::string_view fileName) {
  ControlLayout control;
  control.name = object.name;
  control.className = object.className;
  control.line = object.line;
  // The class name selects both the kind and the rule table. A further class needs a branch here
  // and one in TForm::loadForm, which treats every kind other than Button as a list box.
  if (object.className == "TButton") {
    control.kind = ControlClass::Button;
    applyProperties(object, buttonRules(), control, fileName);
  } else if (object.className == "TListBox") {
    control.kind = ControlClass::ListBox;
    applyProperties(object, listBoxRules(), control, fileName);
  } else {
    failAt(fileName, object.line, object.name + ": " + object.className + " is not a known control class");
  }
  // Controls cannot nest; the line reported is that of the first inner object, not of the control.
  if (!object.children.empty()) {
    failAt(fileName, object.children.front().line, "a " + object.className + " holds no objects");
  }
  return control;
}

}  // namespace

FormLayout readFormLayout(const FormObject& root, std::string_view fileName) {
  FormLayout form;
  form.fileName = std::string(fileName);
  form.name = root.name;
  form.className = root.className;
  applyProperties(root, formRules(), form, fileName);
  // Starts with the form's own name, so a control cannot share it either.
  std::set<std::string> names = {root.name};
  for (const FormObject& child : root.children) {
    if (!names.insert(child.name).second) failAt(fileName, child.line, "a second object named " + child.name);
    form.controls.push_back(readControl(child, fileName));
  }
  // Stable, so controls with equal tab orders stay as written: A, B and C with orders 1, 0 and 0
  // come out as B, C, A.
  std::stable_sort(form.controls.begin(), form.controls.end(),
                   [](const ControlLayout& a, const ControlLayout& b) { return a.tabOrder < b.tabOrder; });
  return form;
}

FormLayout loadFormLayout(std::string_view text, std::string_view fileName) {
  // Parsing finishes first, so a syntax error anywhere in the text is reported before any unknown
  // property or class.
  return readFormLayout(parseFormDescription(text, fileName), fileName);
}
