#pragma once
// The framework's form: a top-level window made from a form description, and
// the controls on it. A form class derives from TForm, declares its control
// fields and event handlers, and loads its description in its constructor,
// naming them, so that the description's objects and events find them:
//
//   TForm1::TForm1() {
//     loadForm(Unit1_dfm, FormBindings()
//                             .control("Button1", Button1)
//                             .control("ListBox1", ListBox1)
//                             .handler("Button1Click", this, &TForm1::Button1Click));
//   }
//
// Errors: see the error policy in forms/application.h.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_layout.h"
#include "forms/form_resource.h"

// The window system's handle of a window; the same type as Windows' HWND.
struct HWND__;
using HWND = HWND__*;

class TButton;
class TControl;
class TListBox;

// The root of the framework's classes: what an event handler gets as Sender.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// An event handler: called with the control that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// What a form class offers its description, by name: a field for each of its
// controls and its event handlers. The description and the class must agree
// in full (see checkBindings).
class FormBindings {
 public:
  FormBindings& control(std::string name, TButton*& field);
  FormBindings& control(std::string name, TListBox*& field);
  FormBindings& handler(std::string name, TNotifyEvent event);
  template <typename Form>
  FormBindings& handler(std::string name, Form* form, void (Form::*method)(TObject*)) {
    return handler(std::move(name), [form, method](TObject* Sender) { (form->*method)(Sender); });
  }

  struct ControlField {
    std::string name;
    ControlClass kind;
    // The form's field: a TButton* or a TListBox*, as `kind` says. Only the
    // side that creates the control sets it, where the control's class is
    // complete.
    void* field;
  };
  struct Handler {
    std::string name;
    TNotifyEvent event;
  };
  [[nodiscard]] const std::vector<ControlField>& controls() const { return controls_; }
  [[nodiscard]] const std::vector<Handler>& handlers() const { return handlers_; }

 private:
  std::vector<ControlField> controls_;
  std::vector<Handler> handlers_;
};

// Throws FormError unless `layout` and `bindings` agree: every control of the
// description has a field of its name and class, every field a control, every
// event names a handler, and every handler is named by an event.
void checkBindings(const FormLayout& layout, const FormBindings& bindings);

// A top-level window with its controls. The application object owns the
// forms that CreateForm makes; a form owns its controls.
class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;

  // The window system's handle of the form's window: null before loadForm,
  // and once the window has been destroyed (on Win32 after the main form's
  // close; a Qt window closes hidden and goes with its form).
  [[nodiscard]] HWND Handle() const;

  // The side's window state (forms/qt, forms/win32): complete only in the
  // side's own files and in their test seams, which reach it through native().
  struct Native;
  [[nodiscard]] Native& native() const { return *native_; }

 protected:
  // Loads `description`, once: reads its layout, checks it against
  // `bindings`, creates the window (hidden) and the controls with every
  // property set, and binds the fields and events. Throws FormError, before
  // any window exists, when the description cannot be read or does not agree
  // with `bindings`, or when the form has been loaded already.
  void loadForm(const FormResource& description, const FormBindings& bindings);

 private:
  friend class TApplication;
  // The side's share of loadForm: the window and its controls' windows, made
  // from `layout` for controls_. Throws when the window system refuses one.
  void createWindow(const FormLayout& layout);

  FormLayout layout_;                                // as loaded; the side builds and adjusts its window from it
  std::vector<std::unique_ptr<TControl>> controls_;  // in tab order
  std::unique_ptr<Native> native_;
};
