/*
 * Splits code page 949 text by lead bytes alone, leaving trail bytes unchecked.
 */
#include "text/ansi_text.h"

namespace devcollect::text {

std::size_t cp949CharLength(std::string_view bytes, std::size_t pos) {
  return isCp949LeadByte(static_cast<unsigned char>(bytes[pos])) && pos + 1 < bytes.size() ? 2 : 1;
}

}  // namespace devcollect::text
