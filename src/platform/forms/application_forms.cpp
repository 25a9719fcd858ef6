// The application's forms, the same on both sides: the forms that CreateForm
// hands over, the error box for one that failed, and their end. Built into
// each side's library, beside the side's own TApplication.

#include "forms/application.h"

void TApplication::adoptForm(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

void TApplication::failedForm(std::exception_ptr error) noexcept {
  formFailed_ = true;
  HandleException(error);
}

void TApplication::destroyForms() noexcept {
  // Out of forms_ first, so that no window message meanwhile finds a main
  // form half destroyed.
  auto forms = std::move(forms_);
  forms_.clear();
  while (!forms.empty()) forms.pop_back();
}

TForm* TApplication::mainFormToRun() const {
  TForm* mainForm = MainForm();
  if (formFailed_ || mainForm == nullptr || mainForm->Handle() == nullptr) return nullptr;
  return mainForm;
}
