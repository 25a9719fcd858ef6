// A program made as devcollect is, from the program's own form description,
// with a click handler that shows what the window tests need. The first
// argument chooses the handler:
//   lines     appends "눌림 N Sender" for the N-th click
//   message   as a run does: disables Button1, appends, shows "메시지 N",
//             enables Button1
//   throw     disables Button1, appends, raises "처리기 오류"
//   full      appends to a list that takes one row, then one more
//   broken    the form is loaded from a description with an unknown property

#include <stdexcept>
#include <string>
#include <string_view>

#include "Broken_dfm.h"
#include "Unit1_dfm.h"
#include "forms/application.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "text/ansi_text.h"

namespace {

using devcollect::text::ansi;

enum class Handler { Lines, Message, Throw, Full, Broken };

Handler handler = Handler::Lines;

class TTestForm1 : public TForm {
 public:
  TButton* Button1 = nullptr;
  TListBox* ListBox1 = nullptr;

  TTestForm1() {
    loadForm(handler == Handler::Broken ? Broken_dfm : Unit1_dfm,
             FormBindings()
                 .control("Button1", Button1)
                 .control("ListBox1", ListBox1)
                 .handler("Button1Click", this, &TTestForm1::Button1Click));
  }

  void Button1Click(TObject* Sender) {
    const std::string count = std::to_string(++clicks_);
    const std::string line = ansi("눌림 ") + count + " " + dynamic_cast<TControl&>(*Sender).Name();
    switch (handler) {
      case Handler::Lines:
        ListBox1->appendLine(line);
        break;
      case Handler::Message:
        Button1->setEnabled(false);
        ListBox1->appendLine(line);
        showMessageBox(ansi("메시지 ") + count);
        Button1->setEnabled(true);
        break;
      case Handler::Throw:
        Button1->setEnabled(false);
        ListBox1->appendLine(line);
        throw std::runtime_error(ansi("처리기 오류"));
      case Handler::Full:
        ListBox1->setRowLimit(1);
        ListBox1->appendLine(line);
        ListBox1->appendLine(line);
        break;
      case Handler::Broken:
        break;
    }
  }

 private:
  int clicks_ = 0;
};

Handler handlerNamed(std::string_view name) {
  if (name == "message") return Handler::Message;
  if (name == "throw") return Handler::Throw;
  if (name == "full") return Handler::Full;
  if (name == "broken") return Handler::Broken;
  return Handler::Lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) handler = handlerNamed(argv[1]);
  TApplication application(argc, argv);
  Application->Initialize();
  TTestForm1* form = nullptr;
  Application->CreateForm(form);
  return Application->Run();
}
