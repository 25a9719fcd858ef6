// A form on Qt: a top-level QWidget captioned and placed as the description
// says, its client area in a scroll area (the controls keep their places, and
// a window made smaller than they need scrolls to them), the controls'
// widgets at their client positions in tab order. The form calls a button's
// OnClick for its click, catches what the handler raises (see the error
// policy in forms/application.h) and refuses to close while the handler runs.
// Alt+F4 closes it, as on Windows, also where the window manager does not
// take the key.

#include <QCloseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "forms/qt/qt_controls.h"
#include "forms/qt/window_handle.h"
#include "forms/qt/window_placement.h"

namespace {

// Qt's pixels are those of a screen of 96 pixels per inch; Qt scales them to
// the screen's density itself.
constexpr int kQtPixelsPerInch = 96;

// The palette's role for a system colour. The face of buttons is the face of
// dialogs and forms on Windows, the window background in Qt's palette.
QPalette::ColorRole roleOf(SystemColor color) {
  switch (color) {
    case SystemColor::BtnFace:
      return QPalette::Window;
    case SystemColor::BtnText:
      return QPalette::ButtonText;
    case SystemColor::Window:
      return QPalette::Base;
    case SystemColor::WindowText:
      return QPalette::WindowText;
  }
  return QPalette::Window;
}

// Positions, sizes and the font height of the description, in Qt's pixels.
class Scale {
 public:
  explicit Scale(int pixelsPerInch) : pixelsPerInch_(pixelsPerInch) {}
  [[nodiscard]] int operator()(int value) const {
    return static_cast<int>(std::lround(static_cast<double>(value) * kQtPixelsPerInch / pixelsPerInch_));
  }
  [[nodiscard]] QRect operator()(const Bounds& b) const {
    return {(*this)(b.left), (*this)(b.top), (*this)(b.width), (*this)(b.height)};
  }

 private:
  int pixelsPerInch_;
};

// The form's window.
class FormWindow : public QWidget {
 public:
  FormWindow(const FormLayout& layout, const Scale& scale) : outer_(toRect(layout.bounds)) {
    setObjectName(QString::fromStdString(layout.name));
    setWindowTitle(QString::fromStdString(layout.caption));
    setBackgroundRole(roleOf(layout.color));
    setForegroundRole(roleOf(layout.font.color));
    setAutoFillBackground(true);
    // The application's family (NanumGothic, which has Hangul) at the
    // description's height and style: "MS Sans Serif" has no Hangul.
    QFont form = font();
    form.setPixelSize(std::max(1, scale(std::abs(layout.font.height))));
    form.setBold(layout.font.style.bold);
    form.setItalic(layout.font.style.italic);
    form.setUnderline(layout.font.style.underline);
    form.setStrikeOut(layout.font.style.strikeOut);
    setFont(form);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("clientScroll"));
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("clientArea"));
    QRect covered;
    for (const ControlLayout& control : layout.controls) covered |= scale(control.bounds);
    client_->setMinimumSize(covered.right() + 1, covered.bottom() + 1);
    scroll_->setWidget(client_);
    frame->addWidget(scroll_);
    // On Windows the window itself closes on Alt+F4. Here the window manager
    // usually takes the key first; where it does not (there is none, it binds
    // the key otherwise, or it let a press through), the form closes itself.
    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    // The outer frame's size and place until the window manager's frame is known.
    resize(outer_.size());
    move(outer_.topLeft());
  }

  [[nodiscard]] QWidget* clientArea() const { return client_; }

  // Calls `button`'s OnClick as its click event, counted as a running
  // handler; an error it raises ends in the error box once it has ended.
  void runClickHandler(TButton& button) {
    std::exception_ptr error;
    ++handlersRunning_;
    try {
      button.click();
    } catch (...) {
      error = std::current_exception();  // caught before Qt's frames: see forms/application.h
    }
    --handlersRunning_;
    if (error && Application != nullptr) Application->HandleException(error);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    placeOuterFrame();
    // After that the user's moves and sizes stand.
    whenFramed(*this, [this] { placeOuterFrame(); });
  }

  // Refuses to close while a handler runs (a run waits in a box or in the
  // copy): the window stays, and the run goes on to its end in sight.
  void closeEvent(QCloseEvent* event) override {
    if (handlersRunning_ > 0) {
      event->ignore();
      return;
    }
    QWidget::closeEvent(event);
  }

 private:
  static QRect toRect(const Bounds& b) { return {b.left, b.top, b.width, b.height}; }

  // Sizes the window so that its outer frame is the description's, or, where
  // the screen cannot hold that, as near to it as fits wholly on it.
  void placeOuterFrame() {
    if (windowHandle() == nullptr) return;
    const QMargins frame = windowHandle()->frameMargins();
    const QRect outer = fitOnScreen(outer_, screen() != nullptr ? screen()->availableGeometry() : QRect());
    resize(outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom());
    move(outer.topLeft());
    // Asked of the window system even where Qt takes the move for done: just
    // after framing, Qt may still hold the place asked for before the frame.
    windowHandle()->setFramePosition(outer.topLeft());
  }

  QRect outer_;  // the outer frame: screen pixels, not scaled
  QScrollArea* scroll_;
  QWidget* client_;
  bool placed_ = false;  // on the first show, and again once framed
  int handlersRunning_ = 0;
};

}  // namespace

struct TForm::Native {
  std::unique_ptr<FormWindow> window;
};

TForm::TForm() : native_(std::make_unique<Native>()) {}

TForm::~TForm() {
  // The window goes first, while the controls that its signals name exist.
  native_.reset();
  controls_.clear();
}

HWND TForm::Handle() const { return native_->window ? handleOf(native_->window.get()) : nullptr; }

void TForm::createWindow(const FormLayout& layout) {
  const Scale scale(layout.pixelsPerInch);
  auto window = std::make_unique<FormWindow>(layout, scale);
  QWidget* previous = nullptr;
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    const ControlLayout& control = layout.controls[i];
    QWidget* widget = nullptr;
    if (control.kind == ControlClass::Button) {
      auto& button = static_cast<TButton&>(*controls_[i]);
      auto* pushButton = new ButtonWidget(window->clientArea());
      pushButton->setText(QString::fromStdString(control.caption));
      QObject::connect(pushButton, &QPushButton::clicked, window.get(),
                       [form = window.get(), &button] { form->runClickHandler(button); });
      button.native().widget = pushButton;
      widget = pushButton;
    } else {
      // ImeName: the list takes no text, and Qt switches no input method per
      // control, so it has no effect here.
      auto& list = static_cast<TListBox&>(*controls_[i]);
      auto* listWidget = new ListBoxWidget(scale(control.itemHeight), window->clientArea());
      list.native().widget = listWidget;
      widget = listWidget;
    }
    widget->setObjectName(QString::fromStdString(control.name));
    widget->setGeometry(scale(control.bounds));
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
  native_->window = std::move(window);
}

QWidget* widgetOf(const TForm& form) { return form.native().window.get(); }
