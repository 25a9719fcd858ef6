#include "Unit1.h"

#include <QCloseEvent>
#include <QFont>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <array>
#include <exception>

#include "app/application.h"
#include "app/message_box.h"
#include "app/window_handle.h"
#include "app/window_placement.h"
#include "shell/shell_api.h"
#include "text/ansi_text.h"

TForm1* Form1 = nullptr;

namespace {

using devcollect::text::ansi;

// Every text of the run, in CP949, converted once.
const char* const kResultIni = "C:\\\\Result\\12345678\\12345678.ini";
const char* const kResultFolder = "C:\\\\Result\\";
const std::string kDeviceNameSection = "Device Name";
const std::string kCopyFolderSection = "Copy Folder Path";
const std::array<std::string, 4> kDeviceKeys = {"Graphic Card", "Sound Card", "NetWork Card", "MainBoard"};
const std::array<std::string, 4> kDeviceLabels = {
    "Graphic Card = ", "Sound Card = ", "NetWork Card = ", "MainBoard Card = "};
const std::string kLineStart = ansi("ini File의 정보를 취합하기 시작합니다.");
const std::string kLineFiles = ansi("복사할 파일의 정보를 취합하기 시작합니다.");
const std::string kLineCheck = ansi("정보를 확인합니다.");
const std::string kLineFolders = ansi("복사할 디렉토리에 관한 정보를 취합하기 시작합니다.");
const std::string kLineCollected = ansi("모든 정보의 취합 작업을 마칩니다.");
const std::string kCopyStarts = ansi(" 의 복사를 시작합니다.");
const std::string kCopyDone = ansi(" 의 복사를 완료하였습니다.");
const std::string kCopyFailedLine = ansi(" 의 복사에 실패하였습니다.");
const std::string kCopySucceeded = ansi(" 복사를 성공하였습니다.");
const std::string kAllCopied = ansi("모든 폴더의 복사를 완료하였습니다.");
const std::string kSomeFailed = ansi("일부 폴더의 복사에 실패하였습니다.");
const std::string kCopyFailedBox = "Copy Failed";

constexpr int kOuterLeft = 192;
constexpr int kOuterTop = 114;
constexpr int kOuterWidth = 570;
constexpr int kOuterHeight = 540;
// How long to wait for a window manager's frame: 40 checks 50 ms apart.
constexpr int kFramingChecks = 40;
constexpr int kFramingCheckMs = 50;

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setupUi(this);
  // 11 pixels high, as the form's font; a form description gives points only.
  QFont form = font();
  form.setPixelSize(11);
  setFont(form);
  move(kOuterLeft, kOuterTop);
}

TForm1::~TForm1() = default;

HWND TForm1::Handle() { return handleOf(this); }

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  placeOuterFrame();
  placeAgainOnceFramed(kFramingChecks);
}

// A window manager adds its frame after the window has been shown, at a
// moment Qt learns of later still, and no event says when (under load, even
// after the window became active). The place counts the frame, so it is set
// once more as soon as the frame is known; nobody can have moved or sized a
// window that has no frame yet. After that the user's moves and sizes stand.
// While the manager's frame window is still being made, Qt may report
// margins below zero; without a window manager there is never a frame.
void TForm1::placeAgainOnceFramed(int checksLeft) {
  if (windowHandle() == nullptr || checksLeft <= 0) return;
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull() || frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) {
    QTimer::singleShot(kFramingCheckMs, this, [this, checksLeft] { placeAgainOnceFramed(checksLeft - 1); });
    return;
  }
  placeOuterFrame();
}

void TForm1::placeOuterFrame() {
  if (windowHandle() == nullptr) return;
  const QMargins frame = windowHandle()->frameMargins();
  const QRect outer = fitOnScreen(QRect(kOuterLeft, kOuterTop, kOuterWidth, kOuterHeight),
                                  screen() != nullptr ? screen()->availableGeometry() : QRect());
  resize(outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom());
  move(outer.topLeft());
  // Asked of the window system even where Qt takes the move for done: just
  // after framing, Qt may still hold the place asked for before the frame.
  windowHandle()->setFramePosition(outer.topLeft());
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (runInProgress_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TForm1::Button1Click() {
  std::exception_ptr error;
  {
    const QScopedValueRollback<bool> running(runInProgress_, true);
    try {
      Button1Click(sender());
    } catch (...) {
      error = std::current_exception();  // caught before Qt's frames: see app/application.h
    }
  }
  if (error) Application->HandleException(error);
}

void TForm1::Button1Click(QObject* Sender) {
  (void)Sender;
  Button1->setEnabled(false);
  ListBox1->appendLine(kLineStart);
  IniFile = std::make_unique<TIniFile>(kResultIni);
  ListBox1->appendLine(kLineFiles);
  std::array<std::string, 4> names;
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = IniFile->ReadString(kDeviceNameSection, kDeviceKeys[i], "");
  ListBox1->appendLine(kLineCheck);
  for (std::size_t i = 0; i < names.size(); ++i) ListBox1->appendLine(kDeviceLabels[i] + names[i]);
  ListBox1->appendLine(kLineFolders);
  std::array<std::string, 4> folders;
  for (std::size_t i = 0; i < folders.size(); ++i) folders[i] = IniFile->ReadString(kCopyFolderSection, names[i], "");
  ListBox1->appendLine(kLineCollected);
  bool allCopied = true;
  for (const std::string& folder : folders) {
    ListBox1->appendLine(folder + kCopyStarts);
    const bool copied = CopyFolder(folder);
    allCopied = allCopied && copied;
    ListBox1->appendLine(folder + (copied ? kCopyDone : kCopyFailedLine));
  }
  IniFile.reset();
  showMessageBox(allCopied ? kAllCopied : kSomeFailed);
  Button1->setEnabled(true);
}

bool TForm1::CopyFolder(std::string path) {
  // Each list ends with two zero bytes: the name's own and the list's.
  const std::string from = path + '\0';
  const std::string to = std::string(kResultFolder) + '\0';
  SHFILEOPSTRUCTA request{};
  request.hwnd = Handle();
  request.wFunc = FO_COPY;
  request.pFrom = from.c_str();
  request.pTo = to.c_str();
  request.fFlags = FOF_ALLOWUNDO | FOF_RENAMEONCOLLISION;
  if (SHFileOperationA(&request) != 0) {
    showMessageBox(kCopyFailedBox);
    return false;
  }
  ListBox1->appendLine(path + kCopySucceeded);
  return true;
}
