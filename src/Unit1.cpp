/*
 * Runs the collection behind the form's button and logs its progress in the list box. A click
 * looks up four device names in the result INI file, uses each name as the key to find a folder
 * path, then hands the paths one by one to the shell copy. The lookups all finish before the first
 * copy starts, and the copies run in sequence within the click handler. One failed folder marks
 * the whole run as failed but does not stop the rest.
 */
#include "Unit1.h"

#include <array>

#include "Unit1_dfm.h"
#include "forms/dialogs.h"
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
// Matched to kDeviceKeys by index, so both arrays must keep the same order.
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
// What assistive technologies call the progress log (UTF-8).
const std::string kLogName = "진행 기록";

}  // namespace

TForm1::TForm1() {
  // Both control pointers are null until this call binds them, so the accessible name can be set
  // only afterwards.
  loadForm(Unit1_dfm, FormBindings()
                          .control("Button1", Button1)
                          .control("ListBox1", ListBox1)
                          .handler("Button1Click", this, &TForm1::Button1Click));
  ListBox1->setAccessibleName(kLogName);
}

TForm1::~TForm1() = default;

void TForm1::Button1Click(TObject* Sender) {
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
  // The value read before is the key here: "Sound Card=X" in the first section leads to the entry
  // "X=folder" in the second.
  for (std::size_t i = 0; i < folders.size(); ++i) folders[i] = IniFile->ReadString(kCopyFolderSection, names[i], "");
  ListBox1->appendLine(kLineCollected);
  bool allCopied = true;
  for (const std::string& folder : folders) {
    ListBox1->appendLine(folder + kCopyStarts);
    const bool copied = CopyFolder(folder);
    // The copy has already run when the results are joined, so an earlier false cannot skip it;
    // true, false, true, true gives false after four attempts.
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
  // With the rename flag, a folder of the same name already in the result folder stays, and the
  // new copy gets another name.
  request.fFlags = FOF_ALLOWUNDO | FOF_RENAMEONCOLLISION;
  if (SHFileOperationA(&request) != 0) {
    showMessageBox(kCopyFailedBox);
    return false;
  }
  ListBox1->appendLine(path + kCopySucceeded);
  return true;
}
