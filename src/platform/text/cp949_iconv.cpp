// The code page 949 conversions on Linux, through glibc's iconv.

#include "text/ansi_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "text/unicode.h"

namespace devcollect::text {
namespace {

// One iconv conversion descriptor, closed with its owner.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv has no conversion from ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`, appending to `out`. False when some byte sequence
  // has no conversion; `out` then holds an unspecified part of the result.
  bool convert(std::string_view in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a failed call may leave a shift state
    char buffer[4096];
    while (!in.empty()) {
      char* inPtr = const_cast<char*>(in.data());
      std::size_t inLeft = in.size();
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      in.remove_prefix(in.size() - inLeft);
      if (error != 0 && error != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// Both encodings hold ASCII as it is, so pure ASCII needs no converter.
bool isAscii(std::string_view s) { return asciiPrefixLength(s) == s.size(); }

// Converts `in` whole when it can; otherwise character by character, as
// `charLength` splits it, with `replacement` for each character that does not
// convert. (Where iconv stands after an error differs between its
// converters: some step over the bad character, some do not.)
template <typename CharLength>
std::string convertLossy(const char* to, const char* from, std::string_view in, CharLength charLength,
                         std::string_view replacement) {
  if (isAscii(in)) return std::string(in);
  Converter converter(to, from);
  std::string out;
  out.reserve(in.size() * 3 / 2);
  if (converter.convert(in, out)) return out;
  out.clear();
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t n = charLength(in, i);
    const std::size_t before = out.size();
    if (!converter.convert(in.substr(i, n), out)) {
      out.resize(before);
      out += replacement;
    }
    i += n;
  }
  return out;
}

}  // namespace

std::optional<std::string> cp949ToUtf8(std::string_view cp949) {
  if (isAscii(cp949)) return std::string(cp949);
  Converter converter("UTF-8", "CP949");
  std::string out;
  out.reserve(cp949.size() * 3 / 2);
  if (!converter.convert(cp949, out)) return std::nullopt;
  return out;
}

std::string cp949ToUtf8Lossy(std::string_view cp949) {
  return convertLossy("UTF-8", "CP949", cp949, cp949CharLength, "\xEF\xBF\xBD");  // U+FFFD
}

std::string utf8ToCp949(std::string_view utf8) {
  // An invalid UTF-8 sequence becomes one '?' per byte.
  auto utf8CharLength = [](std::string_view s, std::size_t pos) {
    return std::max<std::size_t>(1, utf8SequenceAt(s, pos));
  };
  return convertLossy("CP949", "UTF-8", utf8, utf8CharLength, "?");
}

}  // namespace devcollect::text
