#pragma once
// UTF-8 and UTF-16, in whole strings and as streams that arrive in chunks of
// any size (a chunk may end inside a character).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace devcollect::text {

// Appends the UTF-8 form of code point `cp` (at most U+10FFFF) to `out`.
void appendUtf8(std::string& out, std::uint32_t cp);

// Length of the well-formed UTF-8 sequence at `pos` (1 to 4), or 0 when none
// starts there: a stray continuation byte, an overlong form, a surrogate, a
// code point above U+10FFFF or a sequence cut short by the end of `s`.
[[nodiscard]] std::size_t utf8SequenceAt(std::string_view s, std::size_t pos);

// The code point of the well-formed sequence at `pos`, `length` bytes long
// as utf8SequenceAt() gave it.
[[nodiscard]] std::uint32_t codePointAt(std::string_view s, std::size_t pos, std::size_t length);

// Number of bytes at the start of `s` that are below 0x80.
[[nodiscard]] std::size_t asciiPrefixLength(std::string_view s);

// Whether a byte stream is well-formed UTF-8, fed in chunks of any size.
class Utf8Check {
 public:
  // Takes the next bytes of the stream.
  void feed(std::string_view bytes);
  // True while every byte so far belongs to a well-formed sequence, and at
  // the end of the stream no sequence is left open.
  [[nodiscard]] bool valid() const { return valid_ && pending_ == 0; }
  // True when the stream is not well-formed, whatever follows.
  [[nodiscard]] bool failed() const { return !valid_; }
  // True once a well-formed sequence of three or four bytes has been seen.
  [[nodiscard]] bool sawLongSequence() const { return sawLong_; }
  // True when the bytes so far end inside a sequence. Bytes below 0x80 fed
  // while this is false change nothing.
  [[nodiscard]] bool inCharacter() const { return pending_ != 0; }

 private:
  bool valid_ = true;
  bool sawLong_ = false;
  int pending_ = 0;           // continuation bytes still owed by the open sequence
  unsigned char low_ = 0x80;  // range allowed for the next continuation byte
  unsigned char high_ = 0xBF;
  bool pendingIsLong_ = false;
};

// UTF-16 (little or big endian, no byte-order mark) to UTF-8, fed in chunks
// of any size. An unpaired surrogate becomes U+FFFD, and so does an odd byte
// left at the end.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
  // Decodes the next bytes, appending the UTF-8 text to `out`; a character
  // cut by the chunk's end is completed by the next chunk.
  void feed(std::string_view bytes, std::string& out);
  // Ends the stream, appending what is left (U+FFFD for an incomplete unit
  // or a high surrogate without its low one).
  void finish(std::string& out);

 private:
  void unit(std::uint32_t u, std::string& out);

  bool bigEndian_;
  bool haveOddByte_ = false;
  unsigned char oddByte_ = 0;
  std::uint32_t highSurrogate_ = 0;  // 0: none waiting
};

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates).
[[nodiscard]] bool isValidUtf8(std::string_view bytes);

// UTF-16 (little or big endian) to UTF-8. Unpaired surrogates and a final odd
// byte become U+FFFD.
[[nodiscard]] std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);

}  // namespace devcollect::text
