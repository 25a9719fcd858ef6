// A Qt program that leaks once, from a handler that Qt's event loop calls, as
// a leak of the program's own would be reached. The sanitizer build must
// report that one leak under the project's suppressions, and nothing of Qt's
// (tests/sanitizer/leak_test.sh).

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

// The size the test looks for in the report.
constexpr int kLeakSize = 4321;

// Where the block goes before it is dropped, so that the compiler keeps it.
char* volatile kept = nullptr;

[[gnu::noinline]] void leakOnce() {
  kept = new char[kLeakSize];
  kept = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // A window on the screen, as the program shows one: the platform's own
  // allocations are all made before the leak.
  QWidget window;
  window.show();
  QTimer::singleShot(0, [] {
    leakOnce();
    QApplication::quit();
  });
  return QApplication::exec();
}
