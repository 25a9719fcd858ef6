// The framework layer's Qt side: the application object, the boxes, the
// controls of a form loaded from the program's description, window handles
// and the form's place on the screen, under the offscreen platform.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest/QTest>
#include <stdexcept>

#include "Broken_dfm.h"
#include "Unit1_dfm.h"
#include "forms/application.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/form_errors.h"
#include "forms/qt/qt_application.h"
#include "forms/qt/qt_controls.h"
#include "forms/qt/qt_dialogs.h"
#include "forms/qt/session_bus.h"
#include "forms/qt/window_handle.h"
#include "forms/qt/window_placement.h"
#include "support/box_answerer.h"
#include "support/temp_dir.h"
#include "text/ansi_text.h"

using devcollect::testing::Answer;
using devcollect::testing::BoxAnswerer;

namespace {

// An object whose event handler raises an error, as a faulty handler would.
class ThrowingObject : public QObject {
 public:
  int handled = 0;
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("Unable to insert a line");
    if (event->type() == QEvent::User + 1) {
      ++handled;
      return true;
    }
    return QObject::event(event);
  }
};

// A form made from a description with the program's names, whose click
// handler does what the test sets.
class TTestForm1 : public TForm {
 public:
  TButton* Button1 = nullptr;
  TListBox* ListBox1 = nullptr;
  std::function<void(TObject*)> onClick = [](TObject*) {};

  explicit TTestForm1(const FormResource& description = Unit1_dfm) {
    loadForm(description, FormBindings()
                              .control("Button1", Button1)
                              .control("ListBox1", ListBox1)
                              .handler("Button1Click", this, &TTestForm1::Button1Click));
  }
  void Button1Click(TObject* Sender) { onClick(Sender); }
};

// A form class whose description does not load.
class TBrokenForm1 : public TTestForm1 {
 public:
  TBrokenForm1() : TTestForm1(Broken_dfm) {}
};

}  // namespace

class FormsQtTest : public QObject {
  Q_OBJECT
 private slots:
  void titleFollowsTheProgramFileName_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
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
    QCOMPARE(titleFromFileName(file), title);
  }

  void titleOfThisProgram() { QCOMPARE(QString::fromStdString(Application->Title()), QStringLiteral("forms_qt_test")); }

  void errorEscapingAHandlerShowsTheErrorBoxAndTheLoopGoesOn() {
    BoxAnswerer answerer;
    ThrowingObject object;
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&object, new QEvent(QEvent::Type(QEvent::User + 1)));
    QTRY_COMPARE(object.handled, 1);
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    const auto& box = answerer.seen().front();
    QCOMPARE(box.caption, QStringLiteral("forms_qt_test"));
    QCOMPARE(box.text, QStringLiteral("Unable to insert a line."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
  }

  // A click handler that raises an error: the error box shows once the
  // handler has ended, the loop goes on, and the form is no longer held open.
  void clickHandlerErrorEndsInTheErrorBox() {
    TTestForm1 form;
    int clicks = 0;
    form.onClick = [&](TObject*) {
      ++clicks;
      form.ListBox1->appendLine("before the error");
      throw std::runtime_error(devcollect::text::ansi("처리기 오류"));
    };
    widgetOf(form)->show();
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(form)));
    BoxAnswerer answerer;
    answerer.noteWhenSeen = [&](QMessageBox&) { return widgetOf(form)->close(); };
    QTest::mouseClick(widgetOf(*form.Button1), Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    QCOMPARE(answerer.seen()[0].text, QStringLiteral("처리기 오류."));
    QCOMPARE(answerer.seen()[0].icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen()[0].caption, QStringLiteral("forms_qt_test"));
    QVERIFY2(answerer.seen()[0].note, "the handler has ended: the form closes while its error box is up");
    QCOMPARE(form.ListBox1->lines(), std::vector<std::string>{"before the error"});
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
    showMessageBox(devcollect::text::ansi("모든 폴더의 복사를 완료하였습니다."));
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    const auto& box = answerer.seen().front();
    QCOMPARE(box.text, QStringLiteral("모든 폴더의 복사를 완료하였습니다."));
    QCOMPARE(box.caption, QStringLiteral("forms_qt_test"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
  }

  void messageBoxStandsInTheCentreOfTheScreen() {
    QWidget elsewhere;
    elsewhere.setGeometry(0, 0, 100, 100);
    elsewhere.show();
    BoxAnswerer answerer;
    showMessageBox("Copy Failed");
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint centre = answerer.seen().front().frame.center();
    QVERIFY2((centre - screen.center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box centre %1,%2").arg(centre.x()).arg(centre.y())));
  }

  void theOneButtonStandsInTheMiddleUnderTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("errorBox");
    QTest::newRow("short message") << QStringLiteral("Copy Failed") << false;
    QTest::newRow("long message") << QStringLiteral("일부 폴더의 복사에 실패하였습니다.") << false;
    QTest::newRow("error box") << QStringLiteral("Unable to insert a line.") << true;
  }
  void theOneButtonStandsInTheMiddleUnderTheText() {
    QFETCH(QString, text);
    QFETCH(bool, errorBox);
    BoxAnswerer answerer;
    QRect button;
    QRect label;
    int width = 0;
    answerer.noteWhenSeen = [&](QMessageBox& box) {
      width = box.width();
      const auto inBox = [&box](const QWidget* widget) {
        return QRect(widget->mapTo(&box, QPoint(0, 0)), widget->size());
      };
      if (box.buttons().size() == 1) button = inBox(box.buttons().front());
      for (const auto* shown : box.findChildren<QLabel*>()) {
        if (shown->text() == box.text()) label = inBox(shown);
      }
      return true;
    };
    const std::string ansiText = devcollect::text::ansi(text.toStdString());
    errorBox ? showErrorBox(ansiText) : showMessageBox(ansiText);
    QVERIFY2(!button.isNull(), "the box has not one button");
    QVERIFY2(std::abs(2 * button.center().x() + 1 - width) <= 2,
             qPrintable(QStringLiteral("button %1 px from the left of a box %2 px wide").arg(button.x()).arg(width)));
    QVERIFY2(button.top() > label.bottom(), "the button does not stand under the text");
  }

  // "Copy Failed" is short; the box must still show its caption whole.
  void shortTextStillShowsTheWholeCaption() {
    BoxAnswerer answerer;
    int width = 0;
    int captionAdvance = 0;
    answerer.noteWhenSeen = [&](QMessageBox& box) {
      width = box.width();
      QFont bold = box.font();
      bold.setBold(true);
      captionAdvance = QFontMetrics(bold).horizontalAdvance(box.windowTitle());
      return true;
    };
    showMessageBox("Copy Failed");
    QVERIFY2(width > 2 * captionAdvance,
             qPrintable(QStringLiteral("%1 px for a caption of %2").arg(width).arg(captionAdvance)));
  }

  void listAppendsAndRefuses() {
    TTestForm1 form;
    TListBox& list = *form.ListBox1;
    QListWidget& widget = *widgetOf(list);
    const std::string wide(400, 'W');
    for (int i = 0; i < 60; ++i) list.appendLine(i == 3 ? wide : devcollect::text::ansi("줄 ") + std::to_string(i));
    QCOMPARE(widget.count(), 60);
    QCOMPARE(list.lines()[0], devcollect::text::ansi("줄 0"));
    QCOMPARE(widget.item(0)->text(), QStringLiteral("줄 0"));
    QCOMPARE(list.lines()[3], wide);
    QCOMPARE(widget.currentRow(), -1);                 // appending selects nothing
    QCOMPARE(widget.verticalScrollBar()->value(), 0);  // and scrolls nowhere
    QCOMPARE(widget.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(widget.sizeHintForRow(0), 13);  // ItemHeight
    // A line cut off at the list's right edge is whole in its tooltip; one
    // that fits has none.
    widgetOf(form)->show();
    auto* listBox = qobject_cast<ListBoxWidget*>(&widget);
    QVERIFY(listBox != nullptr);
    QCOMPARE(listBox->cutLineAt(widget.visualItemRect(widget.item(3)).center()), QString(400, QLatin1Char('W')));
    QCOMPARE(listBox->cutLineAt(widget.visualItemRect(widget.item(0)).center()), QString());
    const QPoint onCutLine = widget.visualItemRect(widget.item(3)).center();
    QHelpEvent hover(QEvent::ToolTip, onCutLine, widget.viewport()->mapToGlobal(onCutLine));
    QApplication::sendEvent(widget.viewport(), &hover);
    QCOMPARE(QToolTip::text(), QString(400, QLatin1Char('W')));
    QToolTip::hideText();
    list.setRowLimit(60);
    QVERIFY_THROWS_EXCEPTION(LineInsertError, list.appendLine("one more"));
    QCOMPARE(widget.count(), 60);
    QCOMPARE(list.lines().size(), std::size_t{60});
  }

  void enterPressesTheButtonOnlyWithFocus() {
    TTestForm1 form;
    int clicks = 0;
    TObject* sender = nullptr;
    form.onClick = [&](TObject* Sender) {
      ++clicks;
      sender = Sender;
    };
    QWidget* window = widgetOf(form);
    QPushButton* button = widgetOf(*form.Button1);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter);
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicks, 3);
    QCOMPARE(sender, static_cast<TObject*>(form.Button1));
    QTest::keyClick(button, Qt::Key_Escape);
    QListWidget* list = widgetOf(*form.ListBox1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(clicks, 3);
    form.Button1->setEnabled(false);
    QVERIFY(!form.Button1->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    form.Button1->click();  // a disabled button calls no handler
    QCOMPARE(clicks, 3);
    form.Button1->setEnabled(true);
    form.Button1->click();
    QCOMPARE(clicks, 4);
  }

  // Alt+F4 that reaches the window (no window manager took it) closes the
  // form as on Windows, from whichever control has the focus; a form whose
  // handler runs stays.
  void altF4ClosesTheFormExceptWhileAHandlerRuns() {
    TTestForm1 form;
    QWidget* window = widgetOf(form);
    bool stayedDuringTheHandler = false;
    form.onClick = [&](TObject*) {
      QTest::keyClick(widgetOf(*form.Button1), Qt::Key_F4, Qt::AltModifier);
      stayedDuringTheHandler = window->isVisible();
    };
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    widgetOf(*form.Button1)->setFocus();
    QTest::keyClick(widgetOf(*form.Button1), Qt::Key_Space);
    QVERIFY(stayedDuringTheHandler);
    QVERIFY(window->isVisible());
    widgetOf(*form.ListBox1)->setFocus();
    QTest::keyClick(widgetOf(*form.ListBox1), Qt::Key_F4, Qt::AltModifier);
    QVERIFY(!window->isVisible());
  }

  void handlesNameLiveWindowsOnly() {
    auto* window = new QWidget;
    const HWND handle = handleOf(window);
    QCOMPARE(windowOf(handle), window);
    delete window;
    QCOMPARE(windowOf(handle), static_cast<QWidget*>(nullptr));
  }

  // A form class whose description does not load: CreateForm shows the error
  // box and leaves the reference null, and Run ends at once with 1, showing
  // nothing.
  void aFormThatCannotBeCreatedEndsTheProgramWithOne() {
    BoxAnswerer answerer;
    TBrokenForm1* form = nullptr;
    Application->CreateForm(form);
    QCOMPARE(form, static_cast<TBrokenForm1*>(nullptr));
    QCOMPARE(answerer.seen().size(), std::size_t{1});
    QCOMPARE(answerer.seen()[0].text,
             QStringLiteral("Broken.dfm:13: Default of Button1: TButton is not a known property."));
    QCOMPARE(answerer.seen()[0].icon, QMessageBox::Critical);
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(nullptr));
    QCOMPARE(Application->Run(), 1);
    for (QWidget* widget : QApplication::topLevelWidgets()) QVERIFY(!widget->isVisible());
  }

  void formIsAFrameToAssistiveTechnologies() {
    QWidget form;
    QDialog dialog;
    QCOMPARE(QAccessible::queryAccessibleInterface(&form)->role(), QAccessible::Window);
    QCOMPARE(QAccessible::queryAccessibleInterface(&dialog)->role(), QAccessible::Dialog);
  }

  // Where the session offers no message bus, none is started for the
  // program; where it offers one, Qt (and a screen reader with it) uses it.
  void sessionBusAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("runtimeEntry");  // what XDG_RUNTIME_DIR holds as "bus"
    QTest::addColumn<bool>("runtimeSet");
    QTest::addColumn<QString>("expected");
    const QString none;
    QTest::newRow("the session's address") << QStringLiteral("unix:path=/run/user/1000/bus") << none << true << none;
    QTest::newRow("the user's bus socket") << none << QStringLiteral("socket") << true << none;
    QTest::newRow("no bus at all") << none << none << true << QStringLiteral("disabled:");
    QTest::newRow("a file named bus") << none << QStringLiteral("file") << true << QStringLiteral("disabled:");
    QTest::newRow("no runtime folder") << none << none << false << QStringLiteral("disabled:");
  }
  void sessionBusAddress() {
    QFETCH(QString, address);
    QFETCH(QString, runtimeEntry);
    QFETCH(bool, runtimeSet);
    QFETCH(QString, expected);
    const devcollect::testing::TempDir runtime;
    const std::string bus = (runtime / "bus").string();
    if (runtimeEntry == QLatin1String("file")) devcollect::testing::writeFile(runtime / "bus", "");
    int listening = -1;
    if (runtimeEntry == QLatin1String("socket")) {
      listening = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un where{};
      where.sun_family = AF_UNIX;
      QVERIFY(bus.size() < sizeof where.sun_path);
      std::copy(bus.begin(), bus.end(), where.sun_path);
      QVERIFY(bind(listening, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0);
    }
    const std::string addressText = address.toStdString();
    const std::string runtimeText = runtime.path().string();
    QCOMPARE(QString::fromStdString(::sessionBusAddress(addressText.empty() ? nullptr : addressText.c_str(),
                                                        runtimeSet ? runtimeText.c_str() : nullptr)),
             expected);
    if (listening >= 0) close(listening);
  }

  // At scale 1 the form keeps its place; a screen that cannot hold it there
  // (scaled, or small) gets it shrunk in proportion and moved wholly onto it.
  void fitOnScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");
    const QRect form(192, 114, 570, 540);
    QTest::newRow("1024x768 at scale 1") << QRect(0, 0, 1024, 768) << form;
    QTest::newRow("1024x768 at scale 1.25: moved up") << QRect(0, 0, 819, 614) << QRect(192, 74, 570, 540);
    QTest::newRow("1280x1024 at scale 2: shrunk and moved") << QRect(0, 0, 640, 512) << QRect(100, 0, 540, 512);
    QTest::newRow("a panel on the left") << QRect(300, 0, 724, 768) << QRect(300, 114, 570, 540);
    QTest::newRow("a second screen to the right") << QRect(1024, 0, 800, 600) << QRect(1024, 60, 570, 540);
    QTest::newRow("no screen known") << QRect() << form;
  }
  void fitOnScreen() {
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    const QRect form(192, 114, 570, 540);
    QCOMPARE(::fitOnScreen(form, available), placed);
    if (!available.isEmpty()) QVERIFY(available.contains(::fitOnScreen(form, available)));
  }
};

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  FormsQtTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "forms_qt_test.moc"
