// The code page 949 conversions on Linux, through glibc's iconv.

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "text/ansi_text.h"
#include "text/utf8_sequences.h"

namespace devcollect::text {
namespace {

using detail::appendUtf8;
using detail::kReplacement;
using detail::validUtf8At;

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

  // Converts as much of `in` as it can, appending to `out`. Returns the errno
  // that stopped it (0 when all of `in` was converted); `in` is advanced.
  int convert(std::string_view& in, std::string& out) {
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
      if (error != 0 && error != E2BIG) return error;
    }
    return 0;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::optional<std::string> cp949ToUtf8(std::string_view cp949) {
  Converter converter("UTF-8", "CP949");
  std::string out;
  out.reserve(cp949.size() * 3 / 2);
  if (converter.convert(cp949, out) != 0) return std::nullopt;
  return out;
}

std::string cp949ToUtf8Lossy(std::string_view cp949) {
  Converter converter("UTF-8", "CP949");
  std::string out;
  while (converter.convert(cp949, out) != 0) {
    appendUtf8(out, kReplacement);
    cp949.remove_prefix(std::min(cp949CharLength(cp949, 0), cp949.size()));
  }
  return out;
}

std::string utf8ToCp949(std::string_view utf8) {
  Converter converter("CP949", "UTF-8");
  std::string out;
  out.reserve(utf8.size());
  while (converter.convert(utf8, out) != 0) {
    // The character at the front has no CP949 form (or is not UTF-8): skip it.
    out += '?';
    const std::size_t n = validUtf8At(utf8, 0);
    utf8.remove_prefix(n == 0 ? 1 : n);
  }
  return out;
}

}  // namespace devcollect::text
