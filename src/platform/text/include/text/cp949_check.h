#pragma once
// Whether a byte stream is text in code page 949, fed in chunks of any size.

#include <string_view>

namespace devcollect::text {

// A stream is valid code page 949 when it is a sequence of bytes below 0x80
// and of the double-byte characters that code page 949 assigns (a lead byte
// 0x81..0xFE and a trail byte that together name a character).
class Cp949Check {
 public:
  // Takes the next bytes of the stream.
  void feed(std::string_view bytes);
  // True while every byte so far belongs to a character, and at the end of
  // the stream no lead byte waits for its trail.
  [[nodiscard]] bool valid() const { return valid_ && lead_ == 0; }
  // True when a lead byte waits for its trail. Bytes below 0x80 fed while
  // this is false change nothing.
  [[nodiscard]] bool inCharacter() const { return lead_ != 0; }

 private:
  bool valid_ = true;
  unsigned char lead_ = 0;  // 0: no lead byte waiting
};

// True when the two bytes form a character of code page 949.
[[nodiscard]] bool isCp949Pair(unsigned char lead, unsigned char trail);

}  // namespace devcollect::text
