// devcollect: the program entry. Start-up in the framework's order: the
// application object, its (empty) initialisation, the main window, the
// message loop; closing the main window ends the program with status 0.

#include "Unit1.h"
#include "forms/application.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  Application->Initialize();
  Application->CreateForm(Form1);
  return Application->Run();
}
