#pragma once
// Errors that the window framework raises. Their text is ANSI (CP949), as
// every text of the program is; the error box shows it.

#include <stdexcept>
#include <string>

// The progress log refused a new line.
class LineInsertError : public std::runtime_error {
 public:
  LineInsertError() : std::runtime_error("Unable to insert a line") {}
};
