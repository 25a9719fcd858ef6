// The main window and the collection run, driving the real TForm1 under the
// offscreen platform. The run's lines are compared as CP949 bytes with the
// golden files of tests/fixtures (support/run_lines.h).

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "Unit1.h"
#include "forms/application.h"
#include "forms/qt/qt_controls.h"
#include "forms/qt/window_handle.h"
#include "paths/windows_path.h"
#include "shell_qt/shell_windows_qt.h"
#include "support/box_answerer.h"
#include "support/run_lines.h"
#include "support/temp_dir.h"
#include "support/tree.h"
#include "text/ansi_text.h"

using devcollect::testing::BoxAnswerer;
using devcollect::text::ansi;

namespace {

using Lines = std::vector<std::string>;

// The lines of the run that the golden file tests/fixtures/`name` holds.
Lines goldenRun(std::string_view name) {
  // Expected and shown lines are both CP949 byte strings, so they are compared without a
  // conversion in between.
  return devcollect::testing::runLines(devcollect::testing::readFile(devcollect::testing::fixture(name)));
}

// Whether the list shows the `golden` lines; where not, says where they differ.
bool sameLines(const Lines& shown, const Lines& golden) {
  const std::string difference = devcollect::testing::runDifference(shown, golden);
  // QVERIFY on the result would report only the expression, so the differing lines go to the log
  // here. The text is passed as an argument, not as the format, because a line may hold a percent
  // sign.
  if (!difference.empty()) qWarning("%s", difference.c_str());
  return difference.empty();
}

// Expected texts are written as CP949 bytes while a message box holds a QString; this brings the
// first to the form of the second.
QString shown(const std::string& cp949) { return QString::fromStdString(devcollect::text::cp949ToUtf8Lossy(cp949)); }

// The copy's windows, whose operation raises an error on its worker once it
// has done its work, as a worker that runs out of memory would.
class FailingWindows : public QtShellWindows {
 public:
  using QtShellWindows::QtShellWindows;
  // The base class still does the real work, with its own window and worker; only the operation it
  // is given is wrapped. The wrapper lives on this stack frame and refers to the caller's
  // operation, so both must outlive the base call.
  void performWithProgress(devcollect::shell::RunningOperation& operation) override {
    class Failing : public devcollect::shell::RunningOperation {
     public:
      explicit Failing(devcollect::shell::RunningOperation& inner) : inner_(inner) {}
      void execute() override {
        // The copy is complete before the throw, so the run meets an exception and not an ordinary
        // failed copy.
        inner_.execute();
        throw std::runtime_error("The disk went away");
      }
      // Progress, cancel and both names are passed on unchanged, so the base class sees the
      // wrapped operation as it would see the real one.
      devcollect::shell::CopyProgress& progress() override { return inner_.progress(); }
      void cancel() override { inner_.cancel(); }
      std::string sourceName() const override { return inner_.sourceName(); }
      std::string destinationName() const override { return inner_.destinationName(); }

     private:
      devcollect::shell::RunningOperation& inner_;
    } failing(operation);
    QtShellWindows::performWithProgress(failing);
  }
};

}  // namespace

// QtTest runs each private slot as a test, with init before it and cleanup after it, so a test
// starts with a fresh form and fresh drives C and D. Functions under the plain private label are
// helpers and are not run.
class FormTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    temp_ = std::make_unique<devcollect::testing::TempDir>();
    // Result exists but its subfolder 12345678 does not: runWithoutConfigurationFile checks that a
    // run leaves it absent.
    std::filesystem::create_directories(drives() / "c" / "Result");
    devcollect::testing::build(drives() / "d" / "Drivers",
                               {{"Video/v.sys", "v"}, {"Sound/s.sys", "s"}, {"Net/n.sys", "n"}, {"Board/b.sys", "b"}});
    devcollect::paths::setActiveDriveMap(devcollect::paths::DriveMap(drives()));
    form_ = std::make_unique<TForm1>();
    // The global pointer does not own the form; form_ does. Cleanup therefore clears it after the
    // form is destroyed, so it does not dangle between tests.
    Form1 = form_.get();
    window()->show();
    // The focus checks and the key click in the tests below need an active window.
    QVERIFY(QTest::qWaitForWindowActive(window()));
  }
  void cleanup() {
    // The form goes first, while the folders it may refer to still exist.
    form_.reset();
    Form1 = nullptr;
    temp_.reset();
  }

  void layoutAndCaptions() {
    QCOMPARE(window()->frameGeometry(), QRect(192, 114, 570, 540));
    QCOMPARE(window()->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(form_->Handle(), handleOf(window()));
    QCOMPARE(button()->text(), QStringLiteral("Button1"));
    // Positions are mapped to the window because the controls sit inside a scroll area. The
    // numbers fit together: the list ends at x = 16 + 449 = 465, before the button at 472, and
    // both end at y = 489 (16 + 473 and 464 + 25).
    QCOMPARE(QRect(button()->mapTo(window(), QPoint(0, 0)), button()->size()), QRect(472, 464, 75, 25));
    QCOMPARE(QRect(list()->mapTo(window(), QPoint(0, 0)), list()->size()), QRect(16, 16, 449, 473));
    QCOMPARE(window()->font().family(), QStringLiteral("NanumGothic"));
    QCOMPARE(window()->font().pixelSize(), 11);
    QCOMPARE(list()->count(), 0);
    QCOMPARE(QAccessible::queryAccessibleInterface(window())->role(), QAccessible::Window);
    QCOMPARE(list()->accessibleName(), QStringLiteral("진행 기록"));
    QCOMPARE(window()->focusWidget(), static_cast<QWidget*>(button()));
    QCOMPARE(button()->nextInFocusChain(), static_cast<QWidget*>(list()));
    QVERIFY(window()->windowIcon().availableSizes().contains(QSize(32, 32)));
  }

  void smallerWindowScrollsAndControlsStayPut() {
    // The controls reach to x = 472 + 75 = 547 and y = 489, so a window of 300 by 200 needs both
    // scroll bars.
    window()->resize(300, 200);
    auto* scroll = window()->findChild<QScrollArea*>();
    QVERIFY(scroll != nullptr);
    // The bars appear once the resize has been processed, so the check is repeated until it holds
    // or times out.
    QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
    QVERIFY(scroll->horizontalScrollBar()->isVisible());
    QCOMPARE(button()->geometry(), QRect(472, 464, 75, 25));
    QCOMPARE(list()->geometry(), QRect(16, 16, 449, 473));
  }

  void runWithoutConfigurationFile() {
    BoxAnswerer answerer;
    // The callback runs while a box is up, and its result is kept as that box's note. The state is
    // gone by the time the click returns, so it has to be sampled here.
    answerer.noteWhenSeen = [&](QMessageBox&) { return !form_->Button1->isEnabled(); };
    // The whole run, boxes included, happens inside this click. The answerer must exist before it,
    // or nothing would close the first box.
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(sameLines(form_->ListBox1->lines(), goldenRun("no_configuration_file.lines")));
    // Four empty sources give four "Copy Failed" boxes, then the final box.
    QCOMPARE(answerer.seen().size(), std::size_t{5});
    for (std::size_t i = 0; i < 4; ++i) QCOMPARE(answerer.seen()[i].text, QStringLiteral("Copy Failed"));
    QCOMPARE(answerer.seen()[4].text, shown(ansi("일부 폴더의 복사에 실패하였습니다.")));
    for (const auto& box : answerer.seen()) {
      QVERIFY2(box.note, "the button must be disabled while a box is up");
      QCOMPARE(box.caption, QStringLiteral("program_qt_test"));
    }
    QVERIFY(form_->Button1->isEnabled());
    // Disabling the focused button makes Qt pass the focus to the next widget in the chain, the
    // list; enabling the button again does not bring it back.
    QCOMPARE(window()->focusWidget(), static_cast<QWidget*>(list()));
    QVERIFY(!std::filesystem::exists(drives() / "c" / "Result" / "12345678"));
  }

  void workedExample() {
    writeIni(devcollect::testing::readFile(devcollect::testing::fixture("worked_example.ini")));
    BoxAnswerer answerer;
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(sameLines(form_->ListBox1->lines(), goldenRun("worked_example.lines")));
    // Three devices have a folder and are copied. The main board has no name and so no source,
    // which gives one "Copy Failed" box and then the final one.
    QCOMPARE(answerer.seen().size(), std::size_t{2});
    QCOMPARE(answerer.seen()[0].text, QStringLiteral("Copy Failed"));
    QCOMPARE(answerer.seen()[1].text, shown(ansi("일부 폴더의 복사에 실패하였습니다.")));
    const auto result = devcollect::testing::snapshot(drives() / "c" / "Result");
    // The paths start with the source folder's own name: the folder is copied into Result, not
    // just its contents.
    for (const char* copied : {"Video/v.sys", "Sound/s.sys", "Net/n.sys"})
      QCOMPARE(result.count(copied), std::size_t{1});
  }

  // The station that the Windows build's program runs under Wine too
  // (win32/program_wine_test.cpp): Korean names, every folder copied.
  void stationWithAllFourFolders() {
    devcollect::testing::build(drives() / "d" / "devcollect-station" / "드라이버",
                               {{"그래픽/vga.sys", "v"}, {"사운드/sound.sys", "s"}, {"네트워크/lan.sys", "n"},
                                {"메인보드/board.sys", "b"}});
    // The fixture is UTF-8 text and is converted here, so the program reads a CP949 file.
    writeIni(ansi(devcollect::testing::readFile(devcollect::testing::fixture("station.ini"))));
    BoxAnswerer answerer;
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(sameLines(form_->ListBox1->lines(), goldenRun("station.lines")));
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    QCOMPARE(answerer.seen()[0].text, shown(ansi("모든 폴더의 복사를 완료하였습니다.")));
    QCOMPARE(answerer.seen()[0].icon, QMessageBox::NoIcon);
    const auto result = devcollect::testing::snapshot(drives() / "c" / "Result");
    for (const char* copied : {"그래픽/vga.sys", "사운드/sound.sys", "네트워크/lan.sys", "메인보드/board.sys"})
      QCOMPARE(result.count(copied), std::size_t{1});
  }

  void missingFolderShowsTheShellErrorThenCopyFailed() {
    writeIni("[Device Name]\nGraphic Card=G\n[Copy Folder Path]\nG=D:\\Drivers\\Missing\n");
    BoxAnswerer answerer;
    answerer.noteWhenSeen = [&](QMessageBox&) { return !form_->Button1->isEnabled(); };
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(answerer.seen().size() >= 3);
    QVERIFY2(answerer.seen()[0].note, "the button must be disabled while the shell's window is up");
    QVERIFY2(answerer.seen()[0].text.contains(QStringLiteral("D:\\Drivers\\Missing")),
             qPrintable(answerer.seen()[0].text));
    QCOMPARE(answerer.seen()[0].icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen()[1].text, QStringLiteral("Copy Failed"));
    QCOMPARE(answerer.covered(), QStringList{});  // read for longer than the progress window waits
    const Lines lines = form_->ListBox1->lines();
    // The first ten lines, 0 to 9, end with the start of the first copy, as
    // workerErrorEndsTheRunInTheErrorBox shows; index 10 is that copy's outcome.
    QCOMPARE(lines[10], std::string("D:\\Drivers\\Missing") + ansi(" 의 복사에 실패하였습니다."));
  }

  // Closing the window while a run is in progress neither ends the run nor
  // hides it: during the copy's window, "Copy Failed" and the final box.
  // Once the run has ended, closing does.
  void closeIsRefusedWhileARunIsInProgress() {
    writeIni("[Device Name]\nGraphic Card=G\n[Copy Folder Path]\nG=D:\\Drivers\\Missing\n");
    BoxAnswerer answerer;
    // The note is true only if close() was refused and the window is still visible, tried anew at
    // each box.
    answerer.noteWhenSeen = [&](QMessageBox&) { return !window()->close() && window()->isVisible(); };
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), std::size_t{6});  // the copy's error, four "Copy Failed", the final box
    for (const auto& box : answerer.seen()) QVERIFY2(box.note, qPrintable(box.caption + ": " + box.text));
    // All 17 lines are there, so the refused attempts to close did not cut the run short.
    QCOMPARE(list()->count(), 17);
    QVERIFY(window()->close());
  }

  // An error raised on the copy's worker reaches the error box on the GUI
  // thread; the run ends there with the button disabled, and the window
  // closes.
  void workerErrorEndsTheRunInTheErrorBox() {
    // The folder exists, so the only error in this run is the one FailingWindows throws.
    writeIni("[Device Name]\nGraphic Card=G\n[Copy Folder Path]\nG=D:\\Drivers\\Video\n");
    const auto before = devcollect::shell::setShellWindowsFactory(
        [](HWND owner) { return std::make_unique<FailingWindows>(windowOf(owner)); });
    BoxAnswerer answerer;
    QTest::mouseClick(button(), Qt::LeftButton);
    // The old factory is restored before the first check, because a failing QCOMPARE returns from
    // the test at once and would leave the failing one in place for later tests.
    devcollect::shell::setShellWindowsFactory(before);
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    // The exception's text has no full stop; the error box adds it.
    QCOMPARE(answerer.seen()[0].text, QStringLiteral("The disk went away."));
    QCOMPARE(answerer.seen()[0].icon, QMessageBox::Critical);
    const Lines lines = form_->ListBox1->lines();
    // The list stops at the start line of the first copy: no outcome line follows, and no later
    // device is tried.
    QCOMPARE(lines.size(), std::size_t{10});
    QCOMPARE(lines.back(), std::string("D:\\Drivers\\Video") + ansi(" 의 복사를 시작합니다."));
    QVERIFY(!form_->Button1->isEnabled());
    QVERIFY(window()->close());
  }

  void twoRunsAndTwoDevicesOnOneFolder() {
    writeIni(devcollect::testing::readFile(devcollect::testing::fixture("two_devices_one_folder.ini")));
    BoxAnswerer answerer;
    QTest::mouseClick(button(), Qt::LeftButton);
    const Lines run = goldenRun("two_devices_one_folder.lines");
    QVERIFY(sameLines(form_->ListBox1->lines(), run));
    // The first run left the focus on the list, so the button needs it back before Enter can press
    // it.
    button()->setFocus();
    QTest::keyClick(button(), Qt::Key_Return);  // Enter starts the second run
    Lines twice = run;
    // A second run adds to the list without clearing it, and its lines are the same although its
    // copies get new names.
    twice.insert(twice.end(), run.begin(), run.end());
    QVERIFY(sameLines(form_->ListBox1->lines(), twice));
    const auto result = devcollect::testing::snapshot(drives() / "c" / "Result");
    // Two runs of two copies make four folders: the first keeps the plain name, the second gets
    // the suffix alone, and the next ones count from 2.
    for (const std::string name : {"Video", "Video - 복사본", "Video - 복사본 (2)", "Video - 복사본 (3)"}) {
      QVERIFY2(result.count(name + "/v.sys") == 1, name.c_str());
    }
  }

  void refusedLineShowsTheErrorBoxAndLeavesTheButtonOff() {
    // Five lines fit and the sixth is refused, which ends the run before any "Copy Failed" or
    // final box.
    form_->ListBox1->setRowLimit(5);
    BoxAnswerer answerer;
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(list()->count(), 5);
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    QCOMPARE(answerer.seen()[0].text, QStringLiteral("Unable to insert a line."));
    QCOMPARE(answerer.seen()[0].icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen()[0].caption, QStringLiteral("program_qt_test"));
    QVERIFY(!form_->Button1->isEnabled());
    QTest::mouseClick(button(), Qt::LeftButton);  // a disabled button starts nothing
    QCOMPARE(list()->count(), 5);
    QVERIFY2(window()->close(), "the run has ended: the window closes");
  }

 private:
  [[nodiscard]] std::filesystem::path drives() const { return temp_->path() / "drives"; }
  [[nodiscard]] QWidget* window() const { return widgetOf(*form_); }
  [[nodiscard]] QPushButton* button() const { return widgetOf(*form_->Button1); }
  [[nodiscard]] QListWidget* list() const { return widgetOf(*form_->ListBox1); }
  // The bytes are written as given, so the caller chooses the file's encoding.
  void writeIni(const std::string& bytes) const {
    devcollect::testing::writeFile(drives() / "c" / "Result" / "12345678" / "12345678.ini", bytes);
  }

  // Declared before the form, so that it is destroyed after it even when cleanup has not run.
  std::unique_ptr<devcollect::testing::TempDir> temp_;
  std::unique_ptr<TForm1> form_;
};

int main(int argc, char** argv) {
  // Qt needs the application object before any widget is made, and it must outlive the tests.
  TApplication application(argc, argv);
  FormTest test;
  // The result is the number of failed tests, so the process exits with 0 only when none failed.
  return QTest::qExec(&test, argc, argv);
}

#include "program_qt_test.moc"
