// Loading a form description: the same steps on both sides around the side's
// own windows (TForm::createWindow). Built into each side's library, beside
// the control classes whose objects it makes.

#include "forms/controls.h"
#include "forms/form.h"
#include "forms/form_errors.h"

void TForm::loadForm(const FormResource& description, const FormBindings& bindings) {
  // Both tests are needed: a loaded form without controls is recognised only by its handle, and
  // one whose createWindow threw still has its controls_ and cannot be loaded again.
  if (!controls_.empty() || Handle() != nullptr) {
    throw FormError(std::string(description.fileName) + ": " + layout_.name + " has been loaded already");
  }
  FormLayout layout = loadFormLayout(description.text, description.fileName);
  checkBindings(layout, bindings);
  for (const ControlLayout& control : layout.controls) {
    if (control.kind == ControlClass::Button) {
      controls_.push_back(std::make_unique<TButton>(control.name));
    } else {
      controls_.push_back(std::make_unique<TListBox>(control.name));
    }
  }
  createWindow(layout);
  // The loop above added one object per layout entry in the same order, so index i names the same
  // control in both lists.
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    const ControlLayout& control = layout.controls[i];
    for (const auto& field : bindings.controls()) {
      if (field.name != control.name) continue;
      // The void pointer must be cast back to the field's real type; checkBindings has already
      // matched the kinds.
      if (control.kind == ControlClass::Button) {
        *static_cast<TButton**>(field.field) = static_cast<TButton*>(controls_[i].get());
      } else {
        *static_cast<TListBox**>(field.field) = static_cast<TListBox*>(controls_[i].get());
      }
    }
    // Only the button rules set onClick, which makes the TButton cast below valid.
    if (control.onClick.empty()) continue;
    for (const auto& handler : bindings.handlers()) {
      if (handler.name == control.onClick) static_cast<TButton*>(controls_[i].get())->OnClick = handler.event;
    }
  }
  layout_ = std::move(layout);
}
