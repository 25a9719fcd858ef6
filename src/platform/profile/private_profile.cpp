/*
 * Reads open the named file afresh and leave the lookup rules to profileString; writes touch no
 * file and only tell a flush request (three nulls, result 1) from the rest (0).
 */
#include "profile/private_profile.h"

#include <optional>

#include "profile/profile_file.h"
#include "profile/profile_lookup.h"

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) noexcept {
  using devcollect::profile::ProfileFile;
  if (lpReturnedString == nullptr || nSize == 0) return 0;
  std::optional<ProfileFile> file;
  try {
    // A constructor that throws leaves `file` empty, which the test below treats like a null name.
    if (lpFileName != nullptr) file.emplace(lpFileName);
  } catch (...) {
    // The path could not be looked up (no memory): as if there were no file.
  }
  // Null makes profileString give the default, or an empty list when section or key is null.
  ProfileFile* opened = file && file->opened() ? &*file : nullptr;
  return devcollect::profile::profileString(opened, lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize);
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) noexcept {
  (void)lpFileName;
  return lpAppName == nullptr && lpKeyName == nullptr && lpString == nullptr ? 1 : 0;
}
