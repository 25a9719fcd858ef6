#pragma once
// Errors that the framework layer raises. Their text is ANSI (code page 949),
// as every text of the program is; the error box shows it.

#include <stdexcept>
#include <string>

// A form description that cannot be loaded: a syntax error, an unknown class
// or property, a value of the wrong kind, or a name that the form class and
// its description do not agree on. The text says what and where
// ("Unit1.dfm:12: ...").
class FormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The progress log refused a new line.
class LineInsertError : public std::runtime_error {
 public:
  LineInsertError() : std::runtime_error("Unable to insert a line") {}
};
