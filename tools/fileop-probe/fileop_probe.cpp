// fileop-probe: runs one FO_COPY of the program's kind from the command line.
//
//   fileop-probe [--drives DIR] [--answers LIST] FROM TO
//
// FROM and TO are Windows paths (or Linux paths starting with '/'), typed in
// UTF-8. The windows are answered from LIST, a comma-separated list taken in
// order: yes/no for the question, retry/skip/cancel for item errors; once it
// runs out, the question is answered yes and every item error skip. Prints one
// line per window that would have been shown, then the result. Exit status: 0
// when the result is 0, 1 for any other result, 2 for a usage error.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "paths/windows_path.h"
#include "shell/shell_api.h"
#include "support/scripted_windows.h"
#include "text/ansi_text.h"

namespace {

int usage(const char* why) {
  std::cerr << "fileop-probe: " << why << "\nusage: fileop-probe [--drives DIR] [--answers LIST] FROM TO\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace devcollect;
  std::string drives;
  shell::AnswerScript script;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--drives" || arg == "--answers") && i + 1 >= argc) return usage("missing value");
    if (arg == "--drives") {
      drives = argv[++i];
    } else if (arg == "--answers") {
      auto parsed = shell::AnswerScript::parse(argv[++i]);
      if (!parsed) return usage("answers are yes, no, retry, skip, skip-rest or cancel");
      script = *parsed;
    } else {
      operands.emplace_back(arg);
    }
  }
  if (operands.size() != 2) return usage("expected FROM and TO");
  if (!drives.empty()) paths::setActiveDriveMap(paths::DriveMap(drives));

  shell::ScriptedWindows windows(script);
  shell::setShellWindowsFactory([&](HWND) { return shell::borrowWindows(windows); });
  const std::string from = text::utf8ToCp949(operands[0]) + '\0';
  const std::string to = text::utf8ToCp949(operands[1]) + '\0';
  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();  // with the string's own zero, the list ends in two
  op.pTo = to.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_RENAMEONCOLLISION;
  const int result = SHFileOperationA(&op);
  for (const auto& line : windows.log()) std::cout << line << '\n';
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(result));
  std::cout << "result: " << hex << (op.fAnyOperationsAborted ? " (something was cancelled or skipped)" : "") << '\n';
  return result == 0 ? 0 : 1;
}
