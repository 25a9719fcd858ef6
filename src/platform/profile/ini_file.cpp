/*
 * Each ReadString is a lookup of its own: it goes back to the file by name and keeps nothing, so a
 * later call sees what the file holds by then.
 */
#include "profile/ini_file.h"

#include <array>
#include <new>

#include "profile/private_profile.h"

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::~TIniFile() {
  // Its result tells nothing the owner could act on.
  (void)WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName_.c_str());
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const noexcept {
  std::array<char, 2048> buffer{};
  const DWORD count = GetPrivateProfileStringA(section.c_str(), ident.c_str(), defaultValue.c_str(), buffer.data(),
                                               static_cast<DWORD>(buffer.size()), fileName_.c_str());
  try {
    // `count` leaves out the closing zero; it is 2,046 when a double-byte character would start at
    // the last free byte.
    return std::string(buffer.data(), count);
  } catch (const std::bad_alloc&) {
    return {};  // the empty string needs no memory
  }
}
