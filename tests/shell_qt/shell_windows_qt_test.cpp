// The copy's windows in Qt (progress, questions, errors) and every box's
// frame and text, under the offscreen platform.

#include "shell_qt/shell_windows_qt.h"

#include <sys/stat.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QtTest/QTest>
#include <algorithm>
#include <stdexcept>
#include <thread>

#include "forms/application.h"
#include "forms/dialogs.h"
#include "forms/qt/qt_dialogs.h"
#include "paths/windows_path.h"
#include "shell/file_operation.h"
#include "shell_qt/copy_progress_dialog.h"
#include "shell_qt/fixed_dialog.h"
#include "support/box_answerer.h"
#include "support/temp_dir.h"
#include "support/tree.h"
#include "text/ansi_text.h"

using devcollect::shell::Decision;
using devcollect::testing::BoxAnswerer;
using namespace std::chrono_literals;

namespace {

// An operation that only counts, for the progress window.
class FakeOperation : public devcollect::shell::RunningOperation {
 public:
  void execute() override {}
  devcollect::shell::CopyProgress& progress() override { return progress_; }
  void cancel() override { ++cancels; }
  std::string sourceName() const override { return source; }
  std::string destinationName() const override { return "C:\\Result"; }
  // Public so that a test can set the counters directly, before or after it builds a window on the
  // operation.
  devcollect::shell::CopyProgress progress_;
  std::string source = "D:\\드라이버\\그래픽";
  int cancels = 0;
};

// What a copy's worker asks of its windows, and when.
enum class Ask { CreateFolder, ItemError, Error };

// An operation whose worker waits, asks its windows or fails, in the order
// given, as a copy does at the moments a test chooses.
class StepOperation : public FakeOperation {
 public:
  // `wait` matters to Wait alone, `ask` and `path` to Question alone; the defaults let a test name
  // only what its step uses.
  struct Step {
    enum Kind { Wait, Question, Fail, NoteProgressUp } kind;
    std::chrono::milliseconds wait{0};
    Ask ask = Ask::ItemError;
    std::string path = "D:\\Video\\bad.sys";
  };
  StepOperation(devcollect::shell::ShellWindows& windows, std::vector<Step> steps)
      : windows_(windows), steps_(std::move(steps)) {}

  // Runs on the copy's worker thread, not on the GUI thread. The steps go strictly in order, and
  // Fail leaves by its exception, so no step after it runs.
  void execute() override {
    for (const Step& step : steps_) {
      switch (step.kind) {
        case Step::Wait:
          std::this_thread::sleep_for(step.wait);
          break;
        case Step::Question:
          askWindows(step);
          break;
        case Step::Fail:
          throw std::runtime_error("the disk went away");
        case Step::NoteProgressUp:
          // Widgets may be looked at on the GUI thread only, so the worker posts the check there
          // and blocks until it is done. That also keeps `progressUp` from being used by two
          // threads at once. Called on the GUI thread itself, this connection would deadlock.
          QMetaObject::invokeMethod(
              qApp, [this] { progressUp.push_back(progressWindow() != nullptr); }, Qt::BlockingQueuedConnection);
          break;
      }
    }
  }

  // The copy's progress window while it is shown, else null.
  static CopyProgressDialog* progressWindow() {
    // A progress window that exists but is still hidden gives null too, so the tests can tell "not
    // yet due" from "up".
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<CopyProgressDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
        return dialog;
      }
    }
    return nullptr;
  }

  // Filled on the worker thread; tests read it after performWithProgress has returned.
  std::vector<devcollect::shell::ItemAnswer> answers;
  std::vector<bool> progressUp;

 private:
  void askWindows(const Step& step) {
    const devcollect::shell::ItemError error{
        devcollect::shell::ItemStep::ReadSource, step.path, std::make_error_code(std::errc::permission_denied), {}};
    // Only the answer to an item error is recorded. The folder question's answer is dropped, as
    // the tests that use this step look at the box itself.
    switch (step.ask) {
      case Ask::CreateFolder:
        (void)windows_.confirmCreateFolder(step.path);
        break;
      case Ask::ItemError:
        answers.push_back(windows_.itemFailed(error));
        break;
      case Ask::Error:
        windows_.showError("'" + step.path + "' 경로를 찾을 수 없습니다.");
        break;
    }
  }

  // Held by reference, so the windows must outlive the operation.
  devcollect::shell::ShellWindows& windows_;
  std::vector<Step> steps_;
};

using Step = StepOperation::Step;

// The window that asked for a copy, shown, with a button that counts clicks.
struct Owner {
  QWidget window;
  // The window is its parent and deletes it. `window` has to be declared first, since this
  // initializer uses its address.
  QPushButton* button = new QPushButton(&window);
  int clicks = 0;
  Owner() {
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    window.show();
  }
};

// Compares the whole text with its mnemonic, such as "건너뛰기(&S)", and gives null when the box has
// no such button.
QAbstractButton* buttonNamed(QMessageBox& box, const QString& text) {
  for (QAbstractButton* button : box.buttons()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// Shows one box of the program's own or of the copy's windows, with `text`
// in it (a path, a value of the INI file), answered by `answerer`.
void showBox(const QString& kind, const std::string& text) {
  // The program's own boxes take CP949, so the text is converted for them; the copy's windows
  // below get it as UTF-8.
  if (kind == QLatin1String("message box")) return showMessageBox(devcollect::text::utf8ToCp949(text));
  if (kind == QLatin1String("error box")) return showErrorBox(devcollect::text::utf8ToCp949(text));
  QWidget owner;
  owner.show();
  QtShellWindows windows(&owner);
  // A kind that is neither of the two named here falls to the error window, which is how "copy
  // error" gets there.
  const Ask ask = kind == QLatin1String("folder question") ? Ask::CreateFolder
                  : kind == QLatin1String("item error")    ? Ask::ItemError
                                                           : Ask::Error;
  // A single question at once, asked from a worker as a real copy would ask it. The box therefore
  // appears while performWithProgress runs, and this function returns after it has been answered.
  StepOperation operation(windows, {{Step::Question, 0ms, ask, text}});
  windows.performWithProgress(operation);
}

}  // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH by name.
class ShellWindowsQtTest : public QObject {
  Q_OBJECT
 private slots:
  void progressWindowShowsWhatGoesWhereCountsAndCancels() {
    FakeOperation operation;
    operation.source = "D:\\<b>드라이버</b>\\그래픽";  // a crafted name stays text
    operation.progress_.itemsTotal = 200'201;
    operation.progress_.itemsDone = 130'885;
    operation.progress_.bytesTotal = 6144ull << 20;
    operation.progress_.bytesDone = 1234ull << 20;
    operation.progress_.totalsFinal = true;
    operation.progress_.setCurrent("D:\\Drivers\\Video\\a.sys");
    CopyProgressDialog dialog(operation, nullptr);
    dialog.show();
    // Brings the counters set above into the labels now, without waiting for an event loop to run.
    dialog.refresh();
    QStringList texts;
    for (auto* label : dialog.findChildren<QLabel*>()) {
      texts << label->text();
      QCOMPARE(label->textFormat(), Qt::PlainText);
      QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("NanumGothic"));
    }
    const QString all = texts.join(QLatin1Char('|'));
    // On the list, contains() asks for a label with exactly this text; on the joined string below,
    // it finds a part of any label.
    QVERIFY2(texts.contains(QStringLiteral("D:\\<b>드라이버</b>\\그래픽 → C:\\Result")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("D:\\Drivers\\Video\\a.sys")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("항목 200,201개 중 130,885개, 6,144.0 MB 중 1,234.0 MB")), qPrintable(all));
    auto* bar = dialog.findChild<QProgressBar*>();
    QCOMPARE(bar->accessibleName(), QStringLiteral("복사 진행률"));
    // The bar counts in thousandths of the bytes, rounded down: 1234 * 1000 / 6144 gives 200. The
    // items, at about 65 percent, do not move it.
    QCOMPARE(bar->value(), 1234 * 1000 / 6144);
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(dialog.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    // Equal minimum and maximum sizes are what keeps the window from being resized, besides the
    // frame hint.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    auto* cancel = dialog.findChild<QPushButton*>();
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(operation.cancels, 1);
    // A second click is ruled out by disabling the button, yet closing the window still reaches
    // cancel(), so the count below goes to 2.
    QVERIFY(!cancel->isEnabled());
    dialog.close();  // closing asks to cancel too; the window waits for the copy
    QCOMPARE(operation.cancels, 2);
    QVERIFY(dialog.isVisible());
  }

  // The time left and the speed show once the totals are final, long before
  // the copy ends.
  void progressWindowShowsTimeLeftOnceTheTotalsAreFinal() {
    FakeOperation operation;
    operation.progress_.bytesTotal = 1000ull << 20;
    operation.progress_.bytesDone = 1ull << 20;
    CopyProgressDialog dialog(operation, nullptr);
    QTest::qWait(1100);  // the first estimate needs a second of copying
    // Refreshes on every call, so each check sees the counters as they stand at that moment and
    // not the labels of an earlier one.
    const auto shownTexts = [&] {
      dialog.refresh();
      QStringList texts;
      for (auto* label : dialog.findChildren<QLabel*>()) texts << label->text();
      return texts.join(QLatin1Char('|'));
    };
    // With 1 MB of 1,000 MB copied there is a speed to go by, but a total that can still grow
    // gives no time left; "이상" (or more) marks it as such.
    QVERIFY2(!shownTexts().contains(QStringLiteral("남은 시간")), qPrintable(shownTexts()));
    QVERIFY2(shownTexts().contains(QStringLiteral("1,000.0 MB 이상")), qPrintable(shownTexts()));
    operation.progress_.totalsFinal = true;
    // Nothing but the flag has changed: the same 0.1 percent of progress is now enough for an
    // estimate.
    QVERIFY2(shownTexts().contains(QStringLiteral("남은 시간: 약 ")), qPrintable(shownTexts()));
    QVERIFY2(shownTexts().contains(QStringLiteral("(초당 ")), qPrintable(shownTexts()));
    QVERIFY2(!shownTexts().contains(QStringLiteral("이상")), qPrintable(shownTexts()));
  }

  void counts_data() {
    QTest::addColumn<qulonglong>("itemsDone");
    QTest::addColumn<qulonglong>("itemsTotal");
    QTest::addColumn<qulonglong>("bytesDone");
    QTest::addColumn<qulonglong>("bytesTotal");
    QTest::addColumn<bool>("final");
    QTest::addColumn<QString>("text");
    // A MB is 1,048,576 bytes here: 1,294,467,072 / 1,048,576 is 1,234.5 exactly, and 6144 << 20
    // gives 6,144.0.
    QTest::newRow("thousands separators") << 130'885ull << 200'201ull << 1'294'467'072ull << (6144ull << 20) << true
                                          << QStringLiteral("항목 200,201개 중 130,885개, 6,144.0 MB 중 1,234.5 MB");
    // Until the totals are final, both of them carry "이상", the items as well as the bytes.
    QTest::newRow("totals still growing") << 4ull << 10ull << (5ull << 20) << (10ull << 20) << false
                                          << QStringLiteral("항목 10개 이상 중 4개, 10.0 MB 이상 중 5.0 MB");
    // The worker goes on counting between two reads, so done can exceed the total. The total shown
    // is then raised to done: 12 of 10 items reads as 12 of 12, and 3 MB of 2 MB as 3.0 of 3.0.
    QTest::newRow("done overtakes a total read a moment earlier")
        << 12ull << 10ull << (3ull << 20) << (2ull << 20) << false
        << QStringLiteral("항목 12개 이상 중 12개, 3.0 MB 이상 중 3.0 MB");
    // Zero totals must give a plain text as well, since this is what the window has before the
    // first item is found.
    QTest::newRow("nothing found yet") << 0ull << 0ull << 0ull << 0ull << false
                                       << QStringLiteral("항목 0개 이상 중 0개, 0.0 MB 이상 중 0.0 MB");
  }
  void counts() {
    QFETCH(qulonglong, itemsDone);
    QFETCH(qulonglong, itemsTotal);
    QFETCH(qulonglong, bytesDone);
    QFETCH(qulonglong, bytesTotal);
    QFETCH(bool, final);
    QFETCH(QString, text);
    QCOMPARE(CopyProgressDialog::counts(itemsDone, itemsTotal, bytesDone, bytesTotal, final), text);
  }

  void timeLeft_data() {
    QTest::addColumn<qulonglong>("done");
    QTest::addColumn<qulonglong>("total");
    QTest::addColumn<qlonglong>("elapsedMs");
    QTest::addColumn<QString>("text");
    // Without a byte done there is no speed to divide by, so the text is empty.
    QTest::newRow("nothing done yet") << 0ull << (100ull << 20) << 5000ll << QString();
    // Half of the bytes are done, but 500 ms is less than the second that an estimate needs.
    QTest::newRow("too early to tell") << (50ull << 20) << (100ull << 20) << 500ll << QString();
    // 500 MB in 10 s is 50 MB a second, and the 500 MB left need 10 s. The text says 11, one more
    // than the whole seconds, so the time shown never falls to 0 while bytes remain.
    QTest::newRow("seconds") << (500ull << 20) << (1000ull << 20) << 10000ll
                             << QStringLiteral("남은 시간: 약 11초 (초당 50 MB)");
    // 100 MB in 60 s is 1.67 MB a second, shown with one decimal as 1.7. The 900 MB left need 540
    // s, which is 9 minutes and reads as 10.
    QTest::newRow("minutes, slow") << (100ull << 20) << (1000ull << 20) << 60000ll
                                   << QStringLiteral("남은 시간: 약 10분 (초당 1.7 MB)");
    // 1,024 MB in 100 s is 10.24 MB a second, shown without a decimal at this size. The 99 GB left
    // need 9,900 s, or 2.75 hours, which reads as 3.
    QTest::newRow("hours") << (1ull << 30) << (100ull << 30) << 100000ll
                           << QStringLiteral("남은 시간: 약 3시간 (초당 10 MB)");
    // 31,000 MB in 10 s is 3,100 MB a second; the 9,000 MB left need 2.9 s, which reads as 3.
    QTest::newRow("fast, with a thousands separator")
        << (31000ull << 20) << (40000ull << 20) << 10000ll << QStringLiteral("남은 시간: 약 3초 (초당 3,100 MB)");
    // Nothing is left, so there is no text rather than a time of 0 seconds.
    QTest::newRow("done") << (100ull << 20) << (100ull << 20) << 60000ll << QString();
  }
  void timeLeft() {
    QFETCH(qulonglong, done);
    QFETCH(qulonglong, total);
    QFETCH(qlonglong, elapsedMs);
    QFETCH(QString, text);
    QCOMPARE(CopyProgressDialog::timeLeft(done, total, elapsedMs), text);
  }

  // The progress window names the request as typed, tidied.
  void progressWindowNamesSourceAndDestination_data() {
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("route");
    QTest::newRow("the program's request")
        << QStringList{QStringLiteral("D:\\드라이버\\그래픽")} << QStringLiteral("C:\\\\Result\\")
        << QStringLiteral("D:\\드라이버\\그래픽 → C:\\Result");
    // Slashes turn into backslashes and the one at the end goes, but a drive's root keeps its own,
    // as "C:" alone would not name the root.
    QTest::newRow("slashes and a drive's root")
        << QStringList{QStringLiteral("D:/a//b/")} << QStringLiteral("C:\\") << QStringLiteral("D:\\a\\b → C:\\");
    QTest::newRow("two sources") << QStringList{QStringLiteral("D:\\a"), QStringLiteral("D:\\b")}
                                 << QStringLiteral("C:\\Result") << QStringLiteral("D:\\a, D:\\b → C:\\Result");
  }
  void progressWindowNamesSourceAndDestination() {
    QFETCH(QStringList, sources);
    QFETCH(QString, destination);
    QFETCH(QString, route);
    std::vector<std::string> ansiSources;
    // The operation takes its names in CP949, as the program passes them, and the window shows
    // them decoded again.
    for (const QString& source : sources) ansiSources.push_back(devcollect::text::utf8ToCp949(source.toStdString()));
    QtShellWindows windows(nullptr);
    // The operation is never executed: the route comes from the names alone, so the drive map may
    // point to a folder that does not exist.
    devcollect::shell::CopyOperation operation(ansiSources, devcollect::text::utf8ToCp949(destination.toStdString()),
                                               windows, devcollect::paths::DriveMap("/nonexistent"));
    CopyProgressDialog dialog(operation, nullptr);
    QStringList texts;
    for (auto* label : dialog.findChildren<QLabel*>()) texts << label->text();
    QVERIFY2(texts.contains(route), qPrintable(texts.join(QLatin1Char('|'))));
  }

  // One owner for the copy's windows: a question is never covered or
  // blocked by the progress window, whether it comes before that window is
  // due or while it is up; and the progress window, held back while the
  // question was up, shows once it has been answered.
  void questionIsNeverCovered_data() {
    QTest::addColumn<int>("ask");
    QTest::addColumn<int>("askAfterMs");
    QTest::addColumn<bool>("progressUpWhenAsked");
    QTest::newRow("folder question at once") << int(Ask::CreateFolder) << 0 << false;
    QTest::newRow("item error at once") << int(Ask::ItemError) << 0 << false;
    QTest::newRow("error window at once") << int(Ask::Error) << 0 << false;
    // The two delays lie on either side of the moment when the progress window is due: at 450 ms
    // it is still held back, at 900 ms it is up.
    QTest::newRow("item error just before the progress window is due") << int(Ask::ItemError) << 450 << false;
    QTest::newRow("item error with the progress window up") << int(Ask::ItemError) << 900 << true;
    QTest::newRow("error window with the progress window up") << int(Ask::Error) << 900 << true;
  }
  void questionIsNeverCovered() {
    QFETCH(int, ask);
    QFETCH(int, askAfterMs);
    QFETCH(bool, progressUpWhenAsked);
    QWidget owner;
    owner.show();
    QtShellWindows windows(&owner);
    BoxAnswerer answerer;
    bool aboveTheProgressWindow = false;
    // Called while the box is up; what it returns is kept as the box's note and compared below
    // with `progressUpWhenAsked`. The parent is noted separately, because the box belongs to the
    // progress window even while that window is still hidden.
    answerer.noteWhenSeen = [&](QMessageBox& box) {
      aboveTheProgressWindow = qobject_cast<CopyProgressDialog*>(box.parentWidget()) != nullptr;
      return StepOperation::progressWindow() != nullptr;
    };
    // The 300 ms after the answer give a held-back progress window the time to appear before the
    // last step looks for it. Without them the rows that ask at once could look too early.
    StepOperation operation(windows, {{Step::Wait, std::chrono::milliseconds(askAfterMs)},
                                      {Step::Question, 0ms, Ask(ask)},
                                      {Step::Wait, 300ms},
                                      {Step::NoteProgressUp}});
    windows.performWithProgress(operation);
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    QCOMPARE(answerer.covered(), QStringList{});
    QCOMPARE(answerer.seen()[0].note, progressUpWhenAsked);
    QVERIFY2(aboveTheProgressWindow, "a question's parent is the progress window");
    // One NoteProgressUp step leaves one entry, so this checks both that the step ran and that the
    // window was up.
    QCOMPARE(operation.progressUp, std::vector<bool>{true});
    // Once the call has returned, no progress window may still be visible.
    QCOMPARE(StepOperation::progressWindow(), static_cast<CopyProgressDialog*>(nullptr));
  }

  // "이후 항목에도 같은 선택 적용": the window gives the tick with the answer
  // (the copy then asks no more: its own tests), never with Try Again.
  void sameAnswerForTheRest_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Skip for the rest") << QStringLiteral("건너뛰기(&S)") << true << "skip for the rest";
    QTest::newRow("Cancel for the rest") << QStringLiteral("취소") << true << "cancel for the rest";
    QTest::newRow("Skip, unticked") << QStringLiteral("건너뛰기(&S)") << false << "skip";
    // The box is ticked here too, but a retry concerns one item, so the answer must come back
    // without forTheRest.
    QTest::newRow("Try Again is never for the rest") << QStringLiteral("다시 시도(&R)") << true << "retry";
  }
  void sameAnswerForTheRest() {
    QFETCH(QString, button);
    QFETCH(bool, tick);
    QFETCH(QString, answer);
    QWidget owner;
    owner.show();
    QtShellWindows windows(&owner);
    BoxAnswerer answerer;
    answerer.tickCheckBox = tick;
    // Picks the button by the row's text; the answerer sets the tick on its own from
    // `tickCheckBox`.
    answerer.chooser = [&](QMessageBox& box) { return buttonNamed(box, button); };
    StepOperation operation(windows, {{Step::Question, 0ms, Ask::ItemError}});
    windows.performWithProgress(operation);
    QCOMPARE(int(answerer.seen().size()), 1);
    QCOMPARE(answerer.seen()[0].checkBox, QStringLiteral("이후 항목에도 같은 선택 적용(&A)"));
    QCOMPARE(int(operation.answers.size()), 1);
    const devcollect::shell::ItemAnswer given = operation.answers[0];
    // Any decision other than Skip and Cancel reads as "retry"; the tick is appended afterwards,
    // so a row's text checks both parts of the answer.
    QString made = given.decision == Decision::Skip ? "skip" : given.decision == Decision::Cancel ? "cancel" : "retry";
    if (given.forTheRest) made += " for the rest";
    QCOMPARE(made, answer);
  }

  // The copy's error window read as a person reads it: Tab goes round the
  // window in the order on the screen, the check box above the buttons
  // first, then the buttons left to right; from the default button 다시 시도
  // it goes on to the buttons beside it and comes round to the check box. A
  // screen reader names its icon.
  void errorWindowTabsAsItReadsAndNamesItsIcon() {
    BoxAnswerer answerer;
    // What the callback sees is collected here and compared after the box has closed: QCOMPARE
    // leaves by a bare return, which does not fit a lambda that returns a value.
    QStringList tabbed;
    QStringList shown;
    QString iconName;
    answerer.noteWhenSeen = [&](QMessageBox& box) {
      QList<QAbstractButton*> buttons = box.buttons();
      // buttons() promises no order on the screen, so they are sorted by their global x position,
      // left to right.
      std::sort(buttons.begin(), buttons.end(), [](const QWidget* a, const QWidget* b) {
        return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
      });
      for (const QAbstractButton* button : buttons) shown << button->text();
      // Builds the expected round. With buttons R, S and C the list is first R, S, C, check box,
      // R; dropping the first leaves S, C, check box, R, which is where four presses of Tab should
      // land.
      shown << box.checkBox()->text() << shown.front();
      shown.removeFirst();  // the default button, where the focus starts
      // The box's own focus widget: the box may not be the active window yet.
      const auto focused = [&box] {
        const auto* widget = box.focusWidget();
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        return button != nullptr ? button->text() : widget != nullptr ? widget->objectName() : QStringLiteral("none");
      };
      // A wrong start adds an entry of its own, so the comparison fails and its output names the
      // widget that had the focus.
      if (focused() != buttons.front()->text()) tabbed << QStringLiteral("focus at first: ") + focused();
      for (int i = 0; i < 4; ++i) {
        QTest::keyClick(box.focusWidget(), Qt::Key_Tab);
        tabbed << focused();
      }
      // Found by the object name of the message box's icon label. If it is missing, `iconName`
      // stays empty and the last check fails.
      if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(icon)) {
          iconName = accessible->text(QAccessible::Name);
        }
      }
      return true;
    };
    showBox(QStringLiteral("item error"), "D:\\드라이버\\a.sys");
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    QCOMPARE(tabbed, shown);
    QCOMPARE(iconName, QStringLiteral("경고"));
  }

  // Every box of the program shows a path or an INI value as text, in the
  // one font, in a fixed dialog frame that is at least as wide as its
  // caption.
  void everyBoxShowsPlainTextInAFixedFrame_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("message box") << "message box";
    QTest::newRow("error box") << "error box";
    QTest::newRow("folder question") << "folder question";
    QTest::newRow("item error") << "item error";
    QTest::newRow("error window of the copy") << "copy error";
  }
  void everyBoxShowsPlainTextInAFixedFrame() {
    QFETCH(QString, kind);
    // Markup in a path: read as rich text it would vanish into a large red word, so it has to show
    // up literally in every kind of box.
    const std::string crafted = "D:\\<font size=7 color=red>드라이버</font>";
    BoxAnswerer answerer;
    bool fixedFrame = false;
    int width = 0;
    int wanted = 0;
    answerer.noteWhenSeen = [&](QMessageBox& box) {
      const Qt::WindowFlags flags = box.windowFlags();
      // All three must hold: no minimize or maximize button, the fixed-size hint, and equal
      // minimum and maximum sizes.
      fixedFrame = !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) &&
                   (flags & Qt::MSWindowsFixedSizeDialogHint) && box.minimumSize() == box.maximumSize();
      width = box.width();
      // Measured while the box exists, since the reference is gone once it has been answered.
      wanted = captionWidth(box);
      return true;
    };
    showBox(kind, crafted);
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    const auto& box = answerer.seen()[0];
    QVERIFY2(box.text.contains(QStringLiteral("<font size=7 color=red>드라이버</font>")), qPrintable(box.text));
    // Needed beside the check above: a label gives back the same text with its tags whether or not
    // it renders them as markup.
    QVERIFY2(box.plainText, "a label reads the text as markup");
    for (const QString& font : box.fonts) QCOMPARE(font, QStringLiteral("NanumGothic"));
    QVERIFY(fixedFrame);
    QVERIFY2(width >= wanted, qPrintable(QStringLiteral("%1 px wide, the caption needs %2").arg(width).arg(wanted)));
  }

  // A path too long for a line keeps its file's name in view: the box stays
  // on the screen, its text shortens the path in the middle, and the whole
  // text is the label's tooltip and description.
  void longPathKeepsItsNameInView_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("item error") << "item error";
    QTest::newRow("error window of the copy") << "copy error";
    QTest::newRow("folder question") << "folder question";
  }
  void longPathKeepsItsNameInView() {
    QFETCH(QString, kind);
    std::string path = "D:";
    // Eight levels of 41 characters with "D:" and the file's name make a path of 357 characters.
    for (int level = 0; level < 8; ++level) path += "\\DriverPackage_Component_Subfolder_Level" + std::to_string(level);
    path += "\\the_driver_file_itself.sys";
    BoxAnswerer answerer;
    int width = 0;
    QString shown;
    QString tip;
    answerer.noteWhenSeen = [&](QMessageBox& box) {
      // The frame's geometry, not the box's own width, since the frame has to fit on the screen as
      // well.
      width = box.frameGeometry().width();
      if (const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        shown = label->text();
        tip = label->toolTip();
      }
      return true;
    };
    showBox(kind, path);
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    QVERIFY2(width <= screen, qPrintable(QStringLiteral("%1 px wide on a screen of %2").arg(width).arg(screen)));
    // If the label was not found, `shown` is empty and this check fails, so the negative one below
    // cannot pass by accident.
    QVERIFY2(shown.contains(QStringLiteral("the_driver_file_itself.sys")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("D:\\DriverPackage")), qPrintable(shown));
    // Together with the two checks above, which want the start and the file's name, this proves
    // that the cut is in the middle.
    QVERIFY2(!shown.contains(QString::fromStdString(path)), "the path is shown whole");
    QVERIFY2(tip.contains(QString::fromStdString(path)), qPrintable(tip));
  }

  // An error raised on the copy's worker comes out on the GUI thread, once
  // the worker has ended, and leaves no window of the copy behind.
  void workerErrorIsRaisedOnTheGuiThread_data() {
    QTest::addColumn<int>("failAfterMs");
    QTest::newRow("at once") << 0;
    // 800 ms is past the moment when the progress window is due, so the error has to take down a
    // visible window.
    QTest::newRow("with the progress window up") << 800;
  }
  void workerErrorIsRaisedOnTheGuiThread() {
    QFETCH(int, failAfterMs);
    Owner owner;
    QtShellWindows windows(&owner.window);
    StepOperation operation(windows, {{Step::Wait, std::chrono::milliseconds(failAfterMs)}, {Step::Fail}});
    // Stays null when nothing is raised, so a lost error fails the comparison with the GUI thread
    // below.
    const QThread* raisedOn = nullptr;
    try {
      windows.performWithProgress(operation);
    } catch (const std::runtime_error& e) {
      raisedOn = QThread::currentThread();
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("the disk went away"));
    }
    QCOMPARE(raisedOn, qApp->thread());
    QCOMPARE(StepOperation::progressWindow(), static_cast<CopyProgressDialog*>(nullptr));
    // The owner is kept from input during a copy; this click shows that it gets its input back
    // after an error too.
    QTest::mouseClick(owner.button, Qt::LeftButton);
    QCOMPARE(owner.clicks, 1);
  }

  // The shell's question and item error windows, answered as a person would.
  void shellWindowsAskAndAnswer() {
    devcollect::testing::TempDir temp;
    // Drive C exists but has no Result folder, which is what makes the copy ask whether to create
    // it.
    devcollect::testing::build(temp / "drives", {{"d/Video/a.txt", "a"}, {"d/Video/z.txt", "z"}, {"c/", ""}});
    // A named pipe cannot be copied like a file, so it brings up the item error among two ordinary
    // files.
    ASSERT_FIFO(temp / "drives" / "d" / "Video" / "pipe");
    QWidget owner;
    owner.show();
    QtShellWindows windows(&owner);
    BoxAnswerer answerer;
    // One chooser serves both boxes: the folder question has a Yes button, and the item error,
    // which has none, falls through to Skip.
    answerer.chooser = [](QMessageBox& box) -> QAbstractButton* {
      if (QAbstractButton* yes = buttonNamed(box, QStringLiteral("예(&Y)"))) return yes;
      return buttonNamed(box, QStringLiteral("건너뛰기(&S)"));
    };
    devcollect::shell::CopyOperation operation({"D:\\Video"}, "C:\\Result", windows,
                                               devcollect::paths::DriveMap(temp / "drives"));
    windows.performWithProgress(operation);
    // Skipping an item leaves this result, although the other files were copied.
    QCOMPARE(operation.result(), 0x10000);
    QCOMPARE(answerer.seen().size(), std::size_t{2});
    QVERIFY(answerer.seen()[0].text.contains(QStringLiteral("C:\\Result")));
    QCOMPARE(answerer.seen()[0].buttons, (QStringList{QStringLiteral("예(&Y)"), QStringLiteral("아니요(&N)")}));
    QVERIFY2(answerer.seen()[1].text.contains(QStringLiteral("D:\\Video\\pipe")), qPrintable(answerer.seen()[1].text));
    QStringList buttons = answerer.seen()[1].buttons;
    // The platform's style decides the order of the buttons, so both lists are sorted and only the
    // set is compared.
    buttons.sort();
    QStringList expected{QStringLiteral("다시 시도(&R)"), QStringLiteral("건너뛰기(&S)"), QStringLiteral("취소")};
    expected.sort();
    QCOMPARE(buttons, expected);
    const auto copied = devcollect::testing::snapshot(temp / "drives" / "c" / "Result");
    QCOMPARE(copied.count("Video/a.txt"), std::size_t{1});
    // The skipped pipe must leave nothing under its name in the result, while a.txt beside it is
    // there.
    QCOMPARE(copied.count("Video/pipe"), std::size_t{0});
  }

  void shellWindowsKeepInputAndTheCloseFromTheOwner() {
    Owner owner;
    QtShellWindows windows(&owner.window);

    // While the operation runs, in its first half second, a click reaches
    // the owner's button in vain and a close is refused.
    class ClickingOperation : public FakeOperation {
     public:
      explicit ClickingOperation(QWidget* owner, QPushButton* target) : owner_(owner), target_(target) {}
      void execute() override {
        // The events are sent on the GUI thread while the worker waits, so the operation is
        // certainly still running when they arrive.
        QMetaObject::invokeMethod(
            qApp,
            [this] {
              QTest::mouseClick(target_, Qt::LeftButton);
              closed = owner_->close();
            },
            Qt::BlockingQueuedConnection);
      }
      // Starts as true, so the test also fails when the lambda never ran and nothing tried to
      // close the owner.
      bool closed = true;

     private:
      QWidget* owner_;
      QPushButton* target_;
    } operation(&owner.window, owner.button);
    windows.performWithProgress(operation);
    QCOMPARE(owner.clicks, 0);
    QVERIFY(!operation.closed);
    QVERIFY(owner.window.isVisible());
    // The same click as before, now after the copy, shows that the block was lifted and that the
    // button does count.
    QTest::mouseClick(owner.button, Qt::LeftButton);
    QCOMPARE(owner.clicks, 1);
  }

 private:
  // A function of its own, since QVERIFY on failure returns from the function it stands in; the
  // failure is still recorded for the running test.
  static void ASSERT_FIFO(const std::filesystem::path& path) { QVERIFY(mkfifo(path.c_str(), 0644) == 0); }
};

int main(int argc, char** argv) {
  // Has to exist before the tests run, because Qt allows no widget without an application object.
  TApplication application(argc, argv);
  ShellWindowsQtTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "shell_windows_qt_test.moc"
