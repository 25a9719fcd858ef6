/*
 * Checks chunked bytes against a bitmap of the double-byte pairs that iconv accepts. The bitmap is
 * built on first use and then shared by isCp949Pair() and the stream checkers. A checker keeps
 * only its verdict and the waiting lead byte between chunks, so a pair may be cut anywhere. Once a
 * stream has failed, later bytes are not looked at.
 */
#include "text/cp949_check.h"

#include <iconv.h>

#include <bitset>
#include <stdexcept>

#include "text/ansi_text.h"
#include "text/unicode.h"

namespace devcollect::text {
namespace {

// Which lead and trail pairs iconv decodes as code page 949, asked once per
// process: the assigned cells are scattered and no range rule names them.
class PairTable {
 public:
  PairTable() {
    iconv_t cd = iconv_open("UTF-8", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no conversion from CP949");
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x41; trail <= 0xFE; ++trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char out[8];
        char* inPtr = in;
        std::size_t inLeft = sizeof in;
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        // Puts the descriptor back in its initial state, so a pair refused earlier cannot affect
        // this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0) {
          // The index is the pair read as one number: 0xB0 0xA1 sets bit 0xB0A1.
          pairs_.set(lead << 8 | trail);
        }
      }
    }
    iconv_close(cd);
  }
  [[nodiscard]] bool has(unsigned char lead, unsigned char trail) const { return pairs_.test(lead << 8 | trail); }

 private:
  std::bitset<65536> pairs_;
};

const PairTable& pairTable() {
  // If the constructor throws, the static stays unbuilt and the next call tries again.
  static const PairTable table;
  return table;
}

}  // namespace

bool isCp949Pair(unsigned char lead, unsigned char trail) { return pairTable().has(lead, trail); }

void Cp949Check::feed(std::string_view bytes) {
  const PairTable& table = pairTable();
  std::size_t i = 0;
  while (valid_ && i < bytes.size()) {
    if (lead_ != 0) {
      valid_ = table.has(lead_, static_cast<unsigned char>(bytes[i++]));
      lead_ = 0;
      continue;
    }
    i += asciiPrefixLength(bytes.substr(i));
    if (i == bytes.size()) break;
    const auto b = static_cast<unsigned char>(bytes[i++]);
    if (!isCp949LeadByte(b)) {
      valid_ = false;
      break;
    }
    lead_ = b;
  }
}

}  // namespace devcollect::text
