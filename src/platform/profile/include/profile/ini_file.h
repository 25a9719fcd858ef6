#pragma once
// TIniFile: an INI file named by its path, read one value at a time through
// the profile functions.

#include <string>

class TIniFile {
 public:
  // Holds the name only: the file is not opened, tested or created.
  explicit TIniFile(std::string fileName);
  // Release: sends the profile functions one flush request for the file.
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  // The value of `ident` in `section`, or `defaultValue` when the profile
  // reader finds none; one GetPrivateProfileStringA call with a 2,048-byte
  // buffer, so at most 2,047 bytes. Never fails and never throws: when not
  // even the answer's text can be allocated, the empty text.
  [[nodiscard]] std::string ReadString(const std::string& section, const std::string& ident,
                                       const std::string& defaultValue) const noexcept;

 private:
  std::string fileName_;
};
