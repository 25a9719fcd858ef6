#pragma once
// What one lookup of GetPrivateProfileStringA placed in its buffer, read
// through guard bytes, as the tests of our reader and of kernel32's take it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace devcollect::testing {

// A byte of the buffer that the lookup did not write reads as this.
inline constexpr char kUnwritten = '#';

struct LookupAnswer {
  std::uint32_t count = 0;
  std::string bytes;     // the first `count` bytes of the buffer
  bool listEnds = true;  // a list only: see listEndsInside
};

// True when the names in the first `size` bytes of `buffer`, each ended by a
// zero, reach the empty name that ends the list before the buffer ends, so
// that a caller walking the list stays inside it.
inline bool listEndsInside(const std::string& buffer, std::size_t size) {
  for (std::size_t pos = 0; pos < size;) {
    const std::size_t zero = buffer.find('\0', pos);
    if (zero >= size) return false;
    if (zero == pos) return true;
    pos = zero + 1;
  }
  return false;
}

// Runs `call(buffer, size)` on a buffer of `size` bytes with guard bytes
// behind it, `list` telling whether the lookup asks for a list, and checks
// what every lookup must hold: a count below the size with a zero byte after
// it, and nothing written past the buffer.
template <typename Call>
LookupAnswer lookUpGuarded(std::uint32_t size, bool list, Call&& call) {
  constexpr std::size_t kGuard = 16;
  std::string buffer(size + kGuard, kUnwritten);
  LookupAnswer answer;
  answer.count = static_cast<std::uint32_t>(call(buffer.data(), size));
  answer.bytes = buffer.substr(0, std::min<std::size_t>(answer.count, size));
  if (size > 0) {
    EXPECT_LT(answer.count, size);
    if (answer.count < size) {
      EXPECT_EQ(buffer[answer.count], '\0') << "the text must end with a zero byte";
    }
    if (list) answer.listEnds = listEndsInside(buffer, size);
  }
  EXPECT_EQ(buffer.substr(size), std::string(kGuard, kUnwritten)) << "nothing may be written past the buffer";
  return answer;
}

}  // namespace devcollect::testing
