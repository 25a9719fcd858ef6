// The application object, the boxes, the controls and the shell's windows,
// under the offscreen platform.

#include <sys/stat.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QtTest/QTest>
#include <stdexcept>

#include "app/app_errors.h"
#include "app/application.h"
#include "app/controls.h"
#include "app/copy_progress_dialog.h"
#include "app/message_box.h"
#include "app/shell_windows_qt.h"
#include "app/window_handle.h"
#include "paths/windows_path.h"
#include "shell/file_operation.h"
#include "support/box_answerer.h"
#include "support/temp_dir.h"
#include "support/tree.h"
#include "text/ansi_text.h"

using devcollect::testing::Answer;
using devcollect::testing::BoxAnswerer;

namespace {

// An object whose event handler raises an error, as a faulty handler would.
class ThrowingObject : public QObject {
 public:
  int handled = 0;
  bool event(QEvent* event) override {
    // The first event type throws out of event(); the second only counts, which shows that events
    // are still delivered after the error.
    if (event->type() == QEvent::User) throw std::runtime_error("Unable to insert a line");
    if (event->type() == QEvent::User + 1) {
      ++handled;
      return true;
    }
    return QObject::event(event);
  }
};

// An operation that only counts, for the progress window.
class FakeOperation : public devcollect::shell::RunningOperation {
 public:
  void execute() override {}
  devcollect::shell::CopyProgress& progress() override { return progress_; }
  // Counts requests without ending anything, so a test can tell one request from two.
  void cancel() override { ++cancels; }
  devcollect::shell::CopyProgress progress_;
  int cancels = 0;
};

}  // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once per row and reads its values with QFETCH.
class AppTest : public QObject {
  Q_OBJECT
 private slots:
  void titleFollowsTheProgramFileName_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    // Shows both halves of the case rule: the first letter stays as it is and the rest become
    // lower case.
    QTest::newRow("upper case with extension") << "TOOL.EXE"
                                               << "Tool";
    QTest::newRow("cut at the first full stop") << "my.tool.exe"
                                                << "my";
    QTest::newRow("the program") << "devcollect"
                                 << "devcollect";
    QTest::newRow("folder dropped, first letter kept") << "/usr/bin/DevCollect"
                                                       << "Devcollect";
    QTest::newRow("empty") << ""
                           << "";
  }
  void titleFollowsTheProgramFileName() {
    QFETCH(QString, file);
    QFETCH(QString, title);
    QCOMPARE(TApplication::titleFromFileName(file), title);
  }

  // The title comes from this test's own executable name. The box tests below expect the same text
  // as their caption, so renaming the executable breaks them too.
  void titleOfThisProgram() { QCOMPARE(Application->Title(), QStringLiteral("app_test")); }

  // The rows fit a comparison of the last character's code with that of the full stop, 0x2E. A
  // colon (0x3A), digits, letters and Hangul lie above it and gain a full stop; a blank (0x20), an
  // exclamation mark (0x21) and a closing parenthesis (0x29) lie below it and do not.
  void fullStopRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Unable to insert a line"
                            << "Unable to insert a line.";
    QTest::newRow("digit") << "Error 5"
                           << "Error 5.";
    QTest::newRow("Hangul") << "실패"
                            << "실패.";
    QTest::newRow("colon comes after the full stop") << "a:"
                                                     << "a:.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation mark") << "Stop!"
                                      << "Stop!";
    QTest::newRow("closing parenthesis") << "(x)"
                                         << "(x)";
    QTest::newRow("blank") << "end "
                           << "end ";
    QTest::newRow("empty") << ""
                           << "";
  }
  void fullStopRule() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(TApplication::withFullStop(text), shown);
  }

  void errorEscapingAHandlerShowsTheErrorBoxAndTheLoopGoesOn() {
    BoxAnswerer answerer;
    ThrowingObject object;
    // Both events are queued before the loop runs, and they arrive in posting order, so the
    // throwing one comes first. The queue owns and deletes them.
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&object, new QEvent(QEvent::Type(QEvent::User + 1)));
    // Runs the event loop until the second event has been counted or the time limit passes.
    QTRY_COMPARE(object.handled, 1);
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    const auto& box = answerer.seen().front();
    QCOMPARE(box.caption, QStringLiteral("app_test"));
    // The exception's text had no full stop; the box adds it, as in fullStopRule().
    QCOMPARE(box.text, QStringLiteral("Unable to insert a line."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
  }

  void messageBoxClosesAlikeByEveryWay_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Enter") << int(Answer::Enter);
    QTest::newRow("Esc") << int(Answer::Escape);
    QTest::newRow("close button") << int(Answer::CloseButton);
    QTest::newRow("OK") << int(Answer::ClickFirstButton);
  }
  void messageBoxClosesAlikeByEveryWay() {
    QFETCH(int, way);
    BoxAnswerer answerer;
    answerer.answer = Answer(way);
    // The box takes code page 949 bytes, while the answerer records Unicode text. Comparing the
    // two below also proves that the Hangul survives the way there and back.
    showMessageBox(devcollect::text::ansi("모든 폴더의 복사를 완료하였습니다."));
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    const auto& box = answerer.seen().front();
    QCOMPARE(box.text, QStringLiteral("모든 폴더의 복사를 완료하였습니다."));
    QCOMPARE(box.caption, QStringLiteral("app_test"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
  }

  void messageBoxStandsInTheCentreOfTheScreen() {
    QWidget elsewhere;
    // A visible window in the corner, as a decoy: a box centred on it would stand near (50, 50)
    // and not at the screen's centre.
    elsewhere.setGeometry(0, 0, 100, 100);
    elsewhere.show();
    BoxAnswerer answerer;
    showMessageBox("Copy Failed");
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint centre = answerer.seen().front().frame.center();
    // QRect::center() rounds to whole pixels, so each axis may be off by one, two in all.
    QVERIFY2((centre - screen.center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box centre %1,%2").arg(centre.x()).arg(centre.y())));
  }

  void listAppendsAndRefuses() {
    TListBox list;
    list.resize(449, 473);
    const std::string wide(400, 'W');
    // The content overflows the list both ways, or the scroll checks would prove nothing: 60 rows
    // of 13 pixels make 780 against a height of 473, and row 3 is far wider than 449.
    for (int i = 0; i < 60; ++i) list.appendLine(i == 3 ? wide : devcollect::text::ansi("줄 ") + std::to_string(i));
    QCOMPARE(list.count(), 60);
    QCOMPARE(list.lines()[0], devcollect::text::ansi("줄 0"));
    QCOMPARE(list.lines()[3], wide);
    QCOMPARE(list.currentRow(), -1);                 // appending selects nothing
    QCOMPARE(list.verticalScrollBar()->value(), 0);  // and scrolls nowhere
    QCOMPARE(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list.sizeHintForRow(0), 13);
    // The limit equals the rows already present, so the very next append must throw and leave the
    // count at 60.
    list.setRowLimit(60);
    QVERIFY_THROWS_EXCEPTION(LineInsertError, list.appendLine("one more"));
    QCOMPARE(list.count(), 60);
  }

  void enterPressesTheButtonOnlyWithFocus() {
    QWidget window;
    auto* button = new TButton(&window);
    auto* other = new TListBox(&window);
    other->move(0, 40);
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    // Keyboard focus takes effect only in an active window, so the test waits for that before
    // calling setFocus().
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter);
    QTest::keyClick(button, Qt::Key_Space);
    // Return, Enter and Space gave one click each.
    QCOMPARE(clicks, 3);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Return);
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    // Still 3: neither Return in the list nor a mouse click on the disabled button was counted.
    QCOMPARE(clicks, 3);
  }

  void handlesNameLiveWindowsOnly() {
    auto* window = new QWidget;
    const HWND handle = handleOf(window);
    QCOMPARE(windowOf(handle), window);
    delete window;
    // A handle may outlive its window, so windowOf() has to recognise a stale one and give null
    // instead of a dangling pointer.
    QCOMPARE(windowOf(handle), static_cast<QWidget*>(nullptr));
  }

  void progressWindowShowsCountsAndCancels() {
    FakeOperation operation;
    operation.progress_.itemsTotal = 10;
    operation.progress_.itemsDone = 4;
    // Shifting by 20 multiplies by 1,048,576, the megabyte the window counts in, so these two
    // values must read as 10.0 MB and 5.0 MB.
    operation.progress_.bytesTotal = 10u << 20;
    operation.progress_.bytesDone = 5u << 20;
    operation.progress_.totalsFinal = true;
    operation.progress_.setCurrent("D:\\Drivers\\Video\\a.sys");
    CopyProgressDialog dialog(operation, nullptr);
    // Nothing is running that would drive the window, so the test asks for the update itself.
    dialog.refresh();
    QStringList texts;
    for (auto* label : dialog.findChildren<QLabel*>()) texts << label->text();
    // Joined into one text, so the checks do not depend on which label holds what.
    const QString all = texts.join(QLatin1Char('|'));
    QVERIFY2(all.contains(QStringLiteral("D:\\Drivers\\Video\\a.sys")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("항목 10개 중 4개")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("10.0 MB 중 5.0 MB")), qPrintable(all));
    // Found by type alone, so adding another push button to the dialog could make this pick the
    // wrong one.
    auto* cancel = dialog.findChild<QPushButton*>();
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(operation.cancels, 1);
    // The button is disabled after its first press, so the second request counted below can come
    // only from close().
    QVERIFY(!cancel->isEnabled());
    dialog.close();  // closing asks to cancel too; the window waits for the copy
    QCOMPARE(operation.cancels, 2);
  }

  void timeLeft_data() {
    // QTest checks each row value against its column's type, hence the ull and ll suffixes on the
    // numbers below.
    QTest::addColumn<qulonglong>("done");
    QTest::addColumn<qulonglong>("total");
    QTest::addColumn<qlonglong>("elapsedMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing done yet") << 0ull << 100ull << 5000ll << QString();
    // Half is done, yet after only 500 ms no estimate is given.
    QTest::newRow("too early to tell") << 50ull << 100ull << 500ll << QString();
    // Half done in 10 seconds leaves 10 more, and the text says 11: whole seconds plus one.
    QTest::newRow("seconds") << 50ull << 100ull << 10000ll << QStringLiteral("남은 시간: 약 11초");
    // 10 of 100 in one minute leaves 90, or 9 minutes, shown as 10 by the same step up.
    QTest::newRow("minutes") << 10ull << 100ull << 60000ll << QStringLiteral("남은 시간: 약 10분");
    QTest::newRow("done") << 100ull << 100ull << 60000ll << QString();
  }
  void timeLeft() {
    QFETCH(qulonglong, done);
    QFETCH(qulonglong, total);
    QFETCH(qlonglong, elapsedMs);
    QFETCH(QString, text);
    QCOMPARE(CopyProgressDialog::timeLeft(done, total, elapsedMs), text);
  }

  // The shell's question and item error windows, answered as a person would.
  void shellWindowsAskAndAnswer() {
    devcollect::testing::TempDir temp;
    // The folders d and c stand for drives D: and C: through the DriveMap below. C:\Result is not
    // made here, so the copy has to ask about it.
    devcollect::testing::build(temp / "drives", {{"d/Video/a.txt", "a"}, {"d/Video/z.txt", "z"}, {"c/", ""}});
    // A named pipe is neither a regular file nor a folder; it provokes the item error window.
    ASSERT_FIFO(temp / "drives" / "d" / "Video" / "pipe");
    QWidget owner;
    owner.show();
    QtShellWindows windows(&owner);
    BoxAnswerer answerer;
    // Picks by label, so one chooser serves both boxes: yes to the question, skip for the failed
    // item.
    answerer.chooser = [](QMessageBox& box) -> QAbstractButton* {
      for (QAbstractButton* button : box.buttons()) {
        if (button->text() == QStringLiteral("예") || button->text() == QStringLiteral("건너뛰기")) return button;
      }
      return nullptr;
    };
    devcollect::shell::CopyOperation operation({"D:\\Video"}, "C:\\Result", windows,
                                               devcollect::paths::DriveMap(temp / "drives"));
    windows.run(operation);
    QCOMPARE(operation.result(), 0x10000);
    QCOMPARE(answerer.seen().size(), std::size_t{2});
    QVERIFY(answerer.seen()[0].text.contains(QStringLiteral("C:\\Result")));
    QCOMPARE(answerer.seen()[0].buttons, (QStringList{QStringLiteral("예"), QStringLiteral("아니요")}));
    QVERIFY2(answerer.seen()[1].text.contains(QStringLiteral("D:\\Video\\pipe")), qPrintable(answerer.seen()[1].text));
    QStringList buttons = answerer.seen()[1].buttons;
    // Button order in a message box depends on the platform's style, so both lists are sorted and
    // only the set of labels counts.
    buttons.sort();
    QStringList expected{QStringLiteral("다시 시도"), QStringLiteral("건너뛰기"), QStringLiteral("취소")};
    expected.sort();
    QCOMPARE(buttons, expected);
    const auto copied = devcollect::testing::snapshot(temp / "drives" / "c" / "Result");
    QCOMPARE(copied.count("Video/a.txt"), std::size_t{1});
    // The skipped pipe leaves nothing behind, while the file beside it was copied.
    QCOMPARE(copied.count("Video/pipe"), std::size_t{0});
  }

  void shellWindowsKeepInputFromTheOwner() {
    QWidget owner;
    auto* button = new QPushButton(&owner);
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });
    owner.show();
    QtShellWindows windows(&owner);

    // While the operation runs, a click reaches the owner's button in vain.
    class ClickingOperation : public devcollect::shell::RunningOperation {
     public:
      explicit ClickingOperation(QPushButton* target) : target_(target) {}
      void execute() override {
        // The click must happen on the GUI thread, and the blocking connection waits until it has.
        // This needs run() to call execute() on another thread while the GUI loop keeps going; on
        // the GUI thread itself it would deadlock.
        QMetaObject::invokeMethod(
            qApp, [this] { QTest::mouseClick(target_, Qt::LeftButton); }, Qt::BlockingQueuedConnection);
      }
      devcollect::shell::CopyProgress& progress() override { return progress_; }
      void cancel() override {}

     private:
      QPushButton* target_;
      devcollect::shell::CopyProgress progress_;
    } operation(button);
    windows.run(operation);
    QCOMPARE(clicks, 0);
    // The same click counts once run() has returned, which shows that the owner takes input again
    // and that the earlier click was aimed at the right button.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
  }

 private:
  // Returns void because QVERIFY leaves its function by a plain return on failure.
  static void ASSERT_FIFO(const std::filesystem::path& path) { QVERIFY(mkfifo(path.c_str(), 0644) == 0); }
};

// Written out in place of QTEST_MAIN, which would create Qt's own application object. The titles,
// captions and error box under test come from TApplication, and it must exist before any widget
// does.
int main(int argc, char** argv) {
  TApplication application(argc, argv);
  AppTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "app_test.moc"
