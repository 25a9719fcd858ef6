#include "profile/profile_text.h"

#include "text/ansi_text.h"

namespace devcollect::profile {
namespace {

bool isBlank(char c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a' || c == ' ';
}

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// A NUL ends the name or value it stands in.
std::string cutAtNul(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The file as UTF-8 or as code page 949 bytes.
std::string decode(std::string_view bytes, TextEncoding& encoding) {
  if (startsWith(bytes, "\xEF\xBB\xBF")) {
    encoding = TextEncoding::Utf8;
    bytes.remove_prefix(3);
    // Bytes of a marked file that are not UTF-8 come out of a value as '?'.
    return std::string(bytes);
  }
  if (startsWith(bytes, "\xFF\xFE")) {
    encoding = TextEncoding::Utf8;
    return text::utf16ToUtf8(bytes.substr(2), false);
  }
  if (startsWith(bytes, "\xFE\xFF")) {
    encoding = TextEncoding::Utf8;
    return text::utf16ToUtf8(bytes.substr(2), true);
  }
  bool ascii = true;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  encoding = (!ascii && text::isValidUtf8(bytes)) ? TextEncoding::Utf8 : TextEncoding::Cp949;
  return std::string(bytes);
}

}  // namespace

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool namesEqual(std::string_view a, std::string_view b, TextEncoding encoding) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (encoding == TextEncoding::Cp949 && text::isCp949LeadByte(static_cast<unsigned char>(a[i]))) {
      // A double-byte character: both bytes as they stand.
      if (a[i] != b[i]) return false;
      if (i + 1 < a.size()) {
        ++i;
        if (a[i] != b[i]) return false;
      }
      continue;
    }
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return true;
}

ProfileText parseProfile(std::string_view fileBytes) {
  ProfileText profile;
  const std::string content = decode(fileBytes, profile.encoding);
  const std::string_view all = content;
  Section* current = nullptr;
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = trimBlanks(all.substr(pos, end - pos));
    pos = end;
    while (pos < all.size() && (all[pos] == '\r' || all[pos] == '\n')) ++pos;
    if (line.empty()) continue;

    if (line.front() == '[') {
      const std::size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        profile.sections.push_back(Section{cutAtNul(trimBlanks(line.substr(1, close - 1))), {}});
        current = &profile.sections.back();
        continue;
      }
    }
    if (current == nullptr) {
      profile.sections.push_back(Section{{}, {}, false});  // the lines before the first heading
      current = &profile.sections.back();
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      current->entries.push_back(Entry{cutAtNul(line), std::nullopt});
    } else {
      current->entries.push_back(
          Entry{cutAtNul(trimBlanks(line.substr(0, equals))), cutAtNul(trimBlanks(line.substr(equals + 1)))});
    }
  }
  return profile;
}

}  // namespace devcollect::profile
