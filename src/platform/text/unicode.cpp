/*
 * Checks, decodes and writes UTF-8 and UTF-16 by hand. The lead byte rules in leadRule() decide
 * what is well-formed both for utf8SequenceAt(), which needs the whole sequence in view, and for
 * Utf8Check, which carries an open sequence from chunk to chunk. Utf16Decoder joins bytes into
 * units and units into surrogate pairs, holding an odd byte or a high surrogate until more
 * arrives. Its finish() must follow the last chunk, or what it still holds never reaches the
 * output.
 */
#include "text/unicode.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace devcollect::text {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

bool isHighSurrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The bytes a lead byte opens: how many continuation bytes follow, and the
// range the first of them must fall in (which rules out overlongs,
// surrogates and code points above U+10FFFF). Zero continuations: not a lead.
struct LeadRule {
  int continuations = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

LeadRule leadRule(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  // Tested before the 0xE1..0xEF range, which contains it; the other way round, the surrogate form
  // ED A0 80 would pass.
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {};
}

}  // namespace

// Each branch spends the fewest bytes that hold `cp`: U+AC00 takes three, EA B0 80. Surrogate
// values are not refused here, so callers must keep them out.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t utf8SequenceAt(std::string_view s, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) return 1;
  const LeadRule rule = leadRule(lead);
  const auto n = static_cast<std::size_t>(rule.continuations);
  // The last continuation byte sits at pos + n and must lie inside `s`: E2 82 at the end has n = 2
  // but only one byte after the lead, so the result is 0.
  if (n == 0 || pos + n >= s.size()) return 0;
  const auto first = static_cast<unsigned char>(s[pos + 1]);
  if (first < rule.low || first > rule.high) return 0;
  for (std::size_t i = 2; i <= n; ++i) {
    if ((static_cast<unsigned char>(s[pos + i]) & 0xC0) != 0x80) return 0;
  }
  return n + 1;
}

std::uint32_t codePointAt(std::string_view s, std::size_t pos, std::size_t length) {
  // Indexed by sequence length, this masks off the lead byte's length marker; a one-byte sequence
  // keeps all seven bits.
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::uint32_t cp = static_cast<unsigned char>(s[pos]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  return cp;
}

std::size_t asciiPrefixLength(std::string_view s) {
  std::size_t i = 0;
  // Many bytes at a time: the checks run over whole files.
#if defined(__SSE2__)
  auto load = [&s](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at)); };
  for (; i + 64 <= s.size(); i += 64) {
    // A byte of 0x80 or more has its top bit set, and the OR keeps that bit from any of the 64
    // bytes. On a hit `i` stays at the block's start, and the smaller steps below find the exact
    // byte.
    const __m128i any = _mm_or_si128(_mm_or_si128(load(i), load(i + 16)), _mm_or_si128(load(i + 32), load(i + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
#endif
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, since the address may be unaligned.
    std::memcpy(&word, s.data() + i, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

void Utf8Check::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (valid_ && i < bytes.size()) {
    if (pending_ == 0) {
      i += asciiPrefixLength(bytes.substr(i));
      if (i == bytes.size()) break;
      const LeadRule rule = leadRule(static_cast<unsigned char>(bytes[i++]));
      if (rule.continuations == 0) {
        valid_ = false;
        break;
      }
      pending_ = rule.continuations;
      pendingIsLong_ = rule.continuations >= 2;
      low_ = rule.low;
      high_ = rule.high;
      continue;
    }
    const auto b = static_cast<unsigned char>(bytes[i++]);
    if (b < low_ || b > high_) {
      valid_ = false;
      break;
    }
    // Only the first continuation byte has a narrowed range; the others take the full one.
    low_ = 0x80;
    high_ = 0xBF;
    if (--pending_ == 0 && pendingIsLong_) sawLong_ = true;
  }
}

void Utf16Decoder::unit(std::uint32_t u, std::string& out) {
  if (highSurrogate_ != 0) {
    const std::uint32_t high = highSurrogate_;
    highSurrogate_ = 0;
    if (isLowSurrogate(u)) {
      // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      appendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
      return;
    }
    // The waiting high surrogate was unpaired. `u` is still handled below, as it may be an
    // ordinary character or a new high surrogate.
    appendUtf8(out, kReplacement);
  }
  if (isHighSurrogate(u)) {
    highSurrogate_ = u;
    return;
  }
  appendUtf8(out, isLowSurrogate(u) ? kReplacement : u);
}

void Utf16Decoder::feed(std::string_view bytes, std::string& out) {
  auto value = [&](unsigned char first, unsigned char second) -> std::uint32_t {
    return bigEndian_ ? (std::uint32_t{first} << 8 | second) : (std::uint32_t{second} << 8 | first);
  };
  std::size_t i = 0;
  // An empty chunk must leave the odd byte waiting.
  if (haveOddByte_ && !bytes.empty()) {
    haveOddByte_ = false;
    unit(value(oddByte_, static_cast<unsigned char>(bytes[0])), out);
    i = 1;
  }
  for (; i + 1 < bytes.size(); i += 2) {
    unit(value(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1])), out);
  }
  if (i < bytes.size()) {
    haveOddByte_ = true;
    oddByte_ = static_cast<unsigned char>(bytes[i]);
  }
}

void Utf16Decoder::finish(std::string& out) {
  if (highSurrogate_ != 0) appendUtf8(out, kReplacement);
  if (haveOddByte_) appendUtf8(out, kReplacement);
  highSurrogate_ = 0;
  haveOddByte_ = false;
}

bool isValidUtf8(std::string_view bytes) {
  Utf8Check check;
  check.feed(bytes);
  return check.valid();
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  // A two-byte unit becomes at most three bytes of UTF-8.
  out.reserve(bytes.size() * 3 / 2);
  Utf16Decoder decoder(bigEndian);
  decoder.feed(bytes, out);
  decoder.finish(out);
  return out;
}

}  // namespace devcollect::text
