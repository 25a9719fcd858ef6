#pragma once
// A form class as the program's is, for the tests that make a form inside
// their own program: Button1, ListBox1 and Button1Click, loaded from the
// description they are given.

#include "forms/controls.h"
#include "forms/form.h"

class TTestForm1 : public TForm {
 public:
  TButton* Button1 = nullptr;
  TListBox* ListBox1 = nullptr;

  explicit TTestForm1(const FormResource& description) {
    loadForm(description, FormBindings()
                              .control("Button1", Button1)
                              .control("ListBox1", ListBox1)
                              .handler("Button1Click", this, &TTestForm1::Button1Click));
  }
  void Button1Click(TObject* Sender) { lastSender = Sender; }

  TObject* lastSender = nullptr;  // the Sender of the last click
};
