#pragma once
// The application object on Qt: the QApplication that TApplication owns, and
// the title rule, for the side's own files and for tests of the Qt side.

#include <QApplication>
#include <QString>

// The QApplication of the program. Its notify() is the last resort of the
// error policy (forms/application.h): an error that still escapes an event
// handler is shown in the error box, and the loop goes on. Such an error has
// crossed Qt's frames of the dispatch already: a handler of ours that lets
// one through is a fault to mend.
class QtApplication : public QApplication {
 public:
  QtApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

// The title for a program file: its name without folder, cut before the
// first full stop, every character after the first in small letters
// ("TOOL.EXE" gives "Tool"; "" gives "").
[[nodiscard]] QString titleFromFileName(const QString& fileName);
