/*
 * Records which fields and event handlers a form class offers, and checks them against a form's
 * layout in both directions. Each described control needs a field of the same name and kind, and
 * each OnClick a handler; each field and handler must in turn be named by the layout. The first
 * mismatch throws FormError, and checking changes neither side.
 */
#include <algorithm>
#include <set>

#include "forms/form.h"
#include "forms/form_errors.h"

FormBindings& FormBindings::control(std::string name, TButton*& field) {
  // Keeps the address of the form's pointer, so the field must stay in place as long as the
  // bindings are used. Nothing is written to it here.
  controls_.push_back({std::move(name), ControlClass::Button, &field});
  return *this;
}

FormBindings& FormBindings::control(std::string name, TListBox*& field) {
  controls_.push_back({std::move(name), ControlClass::ListBox, &field});
  return *this;
}

FormBindings& FormBindings::handler(std::string name, TNotifyEvent event) {
  handlers_.push_back({std::move(name), std::move(event)});
  return *this;
}

namespace {

// Knows two kinds: whatever is not a button is called a list box, so a new kind needs its own case
// here.
std::string_view classOf(ControlClass kind) { return kind == ControlClass::Button ? "TButton" : "TListBox"; }

}  // namespace

void checkBindings(const FormLayout& layout, const FormBindings& bindings) {
  const std::string& file = layout.fileName;
  // Always throws, which is why the code after a failed search may use the iterator. A message
  // reads like "file:12: TForm1 has no field for Button2".
  auto fail = [&](int line, const std::string& message) {
    throw FormError(file + ":" + std::to_string(line) + ": " + message);
  };
  const auto& fields = bindings.controls();
  const auto& handlers = bindings.handlers();
  std::set<std::string> namedHandlers;
  for (const ControlLayout& control : layout.controls) {
    // Names are compared exactly: "button1" does not match "Button1".
    const auto field =
        std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.name == control.name; });
    if (field == fields.end()) fail(control.line, layout.className + " has no field for " + control.name);
    if (field->kind != control.kind) {
      fail(control.line, control.name + " is a " + control.className + " in the description but a " +
                             std::string(classOf(field->kind)) + " in " + layout.className);
    }
    // A control without OnClick is complete here and needs no handler.
    if (control.onClick.empty()) continue;
    const auto handler =
        std::find_if(handlers.begin(), handlers.end(), [&](const auto& h) { return h.name == control.onClick; });
    if (handler == handlers.end()) {
      fail(control.line, "OnClick of " + control.name + " names " + control.onClick + ", which " + layout.className +
                             " does not have");
    }
    // A set, because several controls may share one handler.
    namedHandlers.insert(control.onClick);
  }
  for (const auto& field : fields) {
    const bool described = std::any_of(layout.controls.begin(), layout.controls.end(),
                                       [&](const ControlLayout& c) { return c.name == field.name; });
    if (!described) fail(1, "the description has no object " + field.name + " for " + layout.className);
  }
  for (const auto& handler : handlers) {
    if (namedHandlers.count(handler.name) == 0) fail(1, "no event of the description names " + handler.name);
  }
}
