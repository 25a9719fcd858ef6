/*
 * Turns the text of a form description into a tree of objects, properties and values. The lexer
 * cuts tokens on demand; the parser looks one token ahead and descends recursively, an object
 * taking properties and nested objects until its "end". Keywords match in any letter case, while
 * names keep their spelling. The first error throws FormError with file name and line, so a caller
 * gets a whole tree or none.
 */
#include "forms/form_description.h"

#include <cctype>
#include <limits>

#include "forms/form_errors.h"
#include "text/ansi_text.h"
#include "text/unicode.h"

namespace {

// One token by value; `kind` tells which of the other members counts. A fresh token is End, which
// next() relies on at the end of the text.
struct Token {
  enum class Kind { Name, Number, Text, Symbol, End };
  Kind kind = Kind::End;
  std::string text;  // Name: as written; Text: decoded UTF-8; Symbol: the character
  std::int64_t number = 0;
  int line = 1;
};

// The cast matters in these three tests: a byte above 127 may be a negative char, for which the
// isalpha() family is undefined.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Compares without regard to letter case, so "OBJECT" and "Object" both open an object.
bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Walks the text once, from front to back. The text and the file name are views and must outlive
// the lexer.
class Lexer {
 public:
  Lexer(std::string_view text, std::string_view fileName) : text_(text), fileName_(fileName) {}

  [[noreturn]] void fail(int line, const std::string& message) const {
    throw FormError(std::string(fileName_) + ":" + std::to_string(line) + ": " + message);
  }

  Token next() {
    skipBlanks();
    Token token;
    // Taken after the blanks, so it is the line on which the token itself starts.
    token.line = line_;
    // At the end of the text each further call gives End again, so the parser may look ahead
    // freely.
    if (pos_ >= text_.size()) return token;
    const char c = text_[pos_];
    if (isNameStart(c)) {
      token.kind = Token::Kind::Name;
      token.text = readName();
    } else if (isDigit(c) || ((c == '-' || c == '+') && pos_ + 1 < text_.size() && isDigit(text_[pos_ + 1]))) {
      token.kind = Token::Kind::Number;
      token.number = readNumber();
    } else if (c == '\'' || c == '#') {
      token.kind = Token::Kind::Text;
      token.text = readText();
    } else if (c == ':' || c == '=' || c == '[' || c == ']' || c == ',' || c == '+') {
      token.kind = Token::Kind::Symbol;
      token.text = std::string(1, c);
      ++pos_;
    } else {
      fail(line_, "unexpected character '" + std::string(1, c) + "'");
    }
    return token;
  }

 private:
  void skipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        // Line breaks are consumed nowhere else, because no token spans lines; counting them here
        // alone keeps line_ right.
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos_;
    }
  }

  // "Font.Name" becomes one name. In "Font. " the name ends before the dot, and the next call
  // rejects the dot.
  std::string readName() {
    const std::size_t start = pos_;
    for (;;) {
      while (pos_ < text_.size() && isNameChar(text_[pos_])) ++pos_;
      // A dotted name (Font.Name) goes on only with a name after the dot.
      if (pos_ + 1 < text_.size() && text_[pos_] == '.' && isNameStart(text_[pos_ + 1])) {
        ++pos_;
        continue;
      }
      return std::string(text_.substr(start, pos_ - start));
    }
  }

  std::int64_t readNumber() {
    const bool negative = text_[pos_] == '-';
    if (text_[pos_] == '-' || text_[pos_] == '+') ++pos_;
    std::uint64_t magnitude = 0;
    constexpr auto kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    while (pos_ < text_.size() && isDigit(text_[pos_])) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(text_[pos_] - '0');
      if (magnitude > kLimit) fail(line_, "number out of range");
      ++pos_;
    }
    // A number must not run into a name: "12ab" fails here. "12.5" gives 12, and the dot is
    // rejected by the next call.
    if (pos_ < text_.size() && isNameChar(text_[pos_])) fail(line_, "malformed number");
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
  }

  // Quoted parts and #N characters standing side by side: 'abc'#13#10'def'.
  std::string readText() {
    std::string out;
    while (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) {
      if (text_[pos_] == '#') {
        ++pos_;
        if (pos_ >= text_.size() || !isDigit(text_[pos_])) fail(line_, "'#' without a character number");
        const std::int64_t code = readNumber();
        // Zero, values past the end of Unicode and the surrogate range are refused, since they do
        // not stand for a character that UTF-8 text may hold here. A sign cannot occur: a digit
        // was required after '#'.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
          fail(line_, "#" + std::to_string(code) + " is not a character");
        }
        devcollect::text::appendUtf8(out, static_cast<std::uint32_t>(code));
        continue;
      }
      ++pos_;
      for (;;) {
        // A text has to close on its own line; a longer one is continued with '+', which
        // parseValue() joins.
        if (pos_ >= text_.size() || text_[pos_] == '\n') fail(line_, "text without its closing quote");
        if (text_[pos_] == '\'') {
          // A doubled quote stands for one quote and does not close the text: 'It''s'#33 gives
          // It's!
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            out += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        out += text_[pos_++];
      }
    }
    // Quoted bytes were copied unexamined, so the finished text is checked as a whole.
    if (!devcollect::text::isValidUtf8(out)) fail(line_, "text that is not UTF-8");
    return out;
  }

  std::string_view text_;
  std::string_view fileName_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Recursive descent with `current_` as the one token read but not yet used. A method starts with
// its first token in `current_` and leaves the token after its construct there.
class Parser {
 public:
  // Reads the first token at once, so an unreadable start throws from the constructor.
  Parser(std::string_view text, std::string_view fileName) : lexer_(text, fileName) { advance(); }

  FormObject parseRoot() {
    if (current_.kind == Token::Kind::End) lexer_.fail(current_.line, "empty form description");
    FormObject root = parseObject();
    // The description is one root object; a second object after its "end" is an error.
    if (current_.kind != Token::Kind::End) lexer_.fail(current_.line, "text after the end of " + root.name);
    return root;
  }

 private:
  void advance() { current_ = lexer_.next(); }

  bool atSymbol(char symbol) const { return current_.kind == Token::Kind::Symbol && current_.text[0] == symbol; }

  bool atWord(std::string_view word) const {
    return current_.kind == Token::Kind::Name && sameWord(current_.text, word);
  }

  void expectSymbol(char symbol, const std::string& what) {
    if (!atSymbol(symbol)) lexer_.fail(current_.line, "'" + std::string(1, symbol) + "' expected " + what);
    advance();
  }

  std::string expectName(const std::string& what) {
    // Dotted names are refused for objects, classes and set elements; property names do not pass
    // through here and may have dots.
    if (current_.kind != Token::Kind::Name || current_.text.find('.') != std::string::npos) {
      lexer_.fail(current_.line, what + " expected");
    }
    std::string name = current_.text;
    advance();
    return name;
  }

  FormObject parseObject() {
    FormObject object;
    object.line = current_.line;
    if (!atWord("object")) lexer_.fail(current_.line, "'object' expected");
    advance();
    object.name = expectName("an object name");
    expectSymbol(':', "after the object name " + object.name);
    object.className = expectName("the class of " + object.name);
    for (;;) {
      // Reported at the line where the object starts, since the end of the text would not show
      // which one is open. An "end" closes the innermost object: with two objects and one "end",
      // the outer one is named.
      if (current_.kind == Token::Kind::End) lexer_.fail(object.line, "object " + object.name + " has no 'end'");
      if (atWord("end")) {
        advance();
        return object;
      }
      if (atWord("object")) {
        // Nested objects may stand between properties; the two lists each keep the order of the
        // text. Call depth grows with the nesting.
        object.children.push_back(parseObject());
        continue;
      }
      if (current_.kind != Token::Kind::Name) lexer_.fail(current_.line, "a property name expected in " + object.name);
      FormProperty property;
      property.name = current_.text;
      property.line = current_.line;
      advance();
      expectSymbol('=', "after " + property.name);
      property.value = parseValue(property.name);
      // A repeated property name is not merged: each occurrence adds an entry.
      object.properties.push_back(std::move(property));
    }
  }

  FormValue parseValue(const std::string& propertyName) {
    FormValue value;
    const int line = current_.line;
    switch (current_.kind) {
      case Token::Kind::Number:
        value.kind = FormValue::Kind::Number;
        value.number = current_.number;
        advance();
        return value;
      case Token::Kind::Name:
        // A keyword ends the object; a value left out before it is missing.
        if (atWord("end") || atWord("object")) break;
        value.kind = FormValue::Kind::Identifier;
        value.text = current_.text;
        advance();
        return value;
      case Token::Kind::Text:
        value.kind = FormValue::Kind::Text;
        value.text = current_.text;
        advance();
        // Joins parts that may stand on separate lines: 'ab' + 'cd' gives abcd. After '+' only a
        // text is accepted, so 'ab' + 5 fails.
        while (atSymbol('+')) {
          advance();
          if (current_.kind != Token::Kind::Text) lexer_.fail(current_.line, "a text expected after '+'");
          value.text += current_.text;
          advance();
        }
        return value;
      case Token::Kind::Symbol:
        if (atSymbol('[')) return parseSet();
        break;
      case Token::Kind::End:
        break;
    }
    // Reached by the cases that break out. fail() does not return, so no value is needed after it.
    lexer_.fail(line, "a value expected for " + propertyName);
  }

  // Expects `current_` at the opening bracket, which parseValue() has checked. [] gives a set
  // without items.
  FormValue parseSet() {
    FormValue value;
    value.kind = FormValue::Kind::Set;
    advance();
    if (atSymbol(']')) {
      advance();
      return value;
    }
    for (;;) {
      // A name is required after each comma, so [a,] fails at the closing bracket.
      value.items.push_back(expectName("a set element"));
      if (atSymbol(']')) {
        advance();
        return value;
      }
      expectSymbol(',', "between set elements");
    }
  }

  Lexer lexer_;
  Token current_;
};

}  // namespace

FormObject parseFormDescription(std::string_view text, std::string_view fileName) {
  // The parser lives for this call alone, so the viewed text has to stay alive only until it
  // returns.
  return Parser(text, fileName).parseRoot();
}
