// The code page 949 conversions on Windows, through the system's own table
// (MultiByteToWideChar and WideCharToMultiByte with code page 949, whatever
// the ANSI code page of the machine is). Invalid input is stepped over by the
// same rules as on Linux, so both platforms give the same results.

#include <windows.h>

#include <climits>
#include <stdexcept>

#include "text/ansi_text.h"
#include "text/unicode.h"

namespace devcollect::text {
namespace {

constexpr UINT kCodePage949 = 949;

int checkedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
  return static_cast<int>(size);
}

// `bytes` in code page `codePage` to UTF-16; empty when `strict` and a byte
// sequence has no decoding.
std::optional<std::wstring> toWide(UINT codePage, std::string_view bytes, bool strict) {
  if (bytes.empty()) return std::wstring();
  const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
  const int length = checkedLength(bytes.size());
  const int units = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
  if (units == 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), length, wide.data(), units);
  return wide;
}

// UTF-16 to code page `codePage`. A character that the code page lacks
// becomes '?': no "best fit" look-alike is chosen.
std::string fromWide(UINT codePage, std::wstring_view wide) {
  if (wide.empty()) return {};
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
  const int length = checkedLength(wide.size());
  const int size = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, fallback, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), length, bytes.data(), size, fallback, nullptr);
  return bytes;
}

std::optional<std::string> decodeCp949(std::string_view cp949) {
  auto wide = toWide(kCodePage949, cp949, true);
  if (!wide) return std::nullopt;
  return fromWide(CP_UTF8, *wide);
}

}  // namespace

std::optional<std::string> cp949ToUtf8(std::string_view cp949) { return decodeCp949(cp949); }

std::string cp949ToUtf8Lossy(std::string_view cp949) {
  if (auto whole = decodeCp949(cp949)) return *whole;
  // Character by character, so that each one without a decoding becomes one
  // U+FFFD, as on Linux.
  std::string out;
  for (std::size_t pos = 0; pos < cp949.size();) {
    const std::size_t length = cp949CharLength(cp949, pos);
    if (auto one = decodeCp949(cp949.substr(pos, length))) {
      out += *one;
    } else {
      appendUtf8(out, 0xFFFD);
    }
    pos += length;
  }
  return out;
}

std::string utf8ToCp949(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Valid characters of the Basic Multilingual Plane go to the system in runs;
  // an invalid byte, or a character beyond that plane (code page 949 has none),
  // is one '?'.
  std::size_t runStart = 0;
  auto flushRun = [&](std::size_t end) {
    if (end > runStart)
      out += fromWide(kCodePage949, toWide(CP_UTF8, utf8.substr(runStart, end - runStart), false).value_or(L""));
  };
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t length = utf8SequenceAt(utf8, pos);
    if (length >= 1 && length <= 3) {
      pos += length;
      continue;
    }
    flushRun(pos);
    out += '?';
    pos += length == 0 ? 1 : length;
    runStart = pos;
  }
  flushRun(utf8.size());
  return out;
}

}  // namespace devcollect::text
