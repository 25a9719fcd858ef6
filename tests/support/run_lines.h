#pragma once
// The lines that a collection run appends to the main window's list, as a
// golden file of tests/fixtures holds them (NAME.lines, beside the NAME.ini
// of the run): UTF-8, so that a change shows as a readable diff, one line of
// the list a line, each ended by a line feed. A line keeps its spaces at
// either end ("Graphic Card = " for an empty name). The tests on Linux and
// under Wine read the same files.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "text/ansi_text.h"

namespace devcollect::testing {

// The lines of the golden file `utf8`, as the CP949 bytes that the list holds.
[[nodiscard]] inline std::vector<std::string> runLines(std::string_view utf8) {
  std::vector<std::string> lines;
  while (!utf8.empty()) {
    const std::size_t end = std::min(utf8.find('\n'), utf8.size());
    lines.push_back(devcollect::text::ansi(utf8.substr(0, end)));
    utf8.remove_prefix(std::min(end + 1, utf8.size()));
  }
  return lines;
}

// Where the list's lines `shown` first differ from the golden file's
// `golden` (both CP949), said in UTF-8 with the line's number from 1;
// empty when they are the same.
[[nodiscard]] inline std::string runDifference(const std::vector<std::string>& shown,
                                               const std::vector<std::string>& golden) {
  const auto text = [](const std::string& cp949) { return '"' + devcollect::text::cp949ToUtf8Lossy(cp949) + '"'; };
  for (std::size_t i = 0; i < std::min(shown.size(), golden.size()); ++i) {
    if (shown[i] != golden[i]) {
      return "line " + std::to_string(i + 1) + ": the list has " + text(shown[i]) + ", the golden file " +
             text(golden[i]);
    }
  }
  if (shown.size() == golden.size()) return {};
  return "the list has " + std::to_string(shown.size()) + " lines, the golden file " + std::to_string(golden.size());
}

}  // namespace devcollect::testing
