// profile-probe: answers lookups of the profile reader, for comparing it with
// the Windows profile functions.
//
// Reads lines  FILE<TAB>SECTION_HEX<TAB>KEY_HEX<TAB>DEFAULT_HEX  from standard
// input (the hex of the bytes; empty for the empty string) and prints one line
// COUNT<SPACE>VALUE_HEX  per lookup, calling GetPrivateProfileStringA with a
// 2,048-byte buffer. FILE is a Windows path (drive letters map as the program
// maps them) or a Linux path starting with '/'. A malformed line prints
// "error: <why>" on standard error and the exit status becomes 1.

#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "profile/private_profile.h"

namespace {

std::optional<std::string> fromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      const char c = hex[k];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    out += static_cast<char>(value);
  }
  return out;
}

std::string toHex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 0xF];
  }
  return out;
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

int main() {
  int status = 0;
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto fields = splitTabs(line);
    std::optional<std::string> section, key, def;
    if (fields.size() == 4) {
      section = fromHex(fields[1]);
      key = fromHex(fields[2]);
      def = fromHex(fields[3]);
    }
    if (!section || !key || !def) {
      std::cerr << "error: line " << number << ": expected FILE<TAB>SECTION_HEX<TAB>KEY_HEX<TAB>DEFAULT_HEX\n";
      status = 1;
      continue;
    }
    std::array<char, 2048> buffer{};
    const DWORD count = GetPrivateProfileStringA(section->c_str(), key->c_str(), def->c_str(), buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), fields[0].c_str());
    std::cout << count << ' ' << toHex(std::string(buffer.data(), count)) << '\n';
  }
  return status;
}
