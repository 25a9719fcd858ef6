#pragma once
// UTF-8 sequences, byte by byte: shared by the text layer's own files (the
// code page 949 conversions of each platform use them to step over what they
// cannot convert). Not part of the layer's interface.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace devcollect::text::detail {

// Length of the valid UTF-8 sequence at `pos`, or 0 when none starts there
// (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
[[nodiscard]] std::size_t validUtf8At(std::string_view s, std::size_t pos);

// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF).
void appendUtf8(std::string& out, std::uint32_t cp);

// U+FFFD, which stands for what cannot be decoded.
inline constexpr std::uint32_t kReplacement = 0xFFFD;

}  // namespace devcollect::text::detail
