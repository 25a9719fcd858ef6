#pragma once
// On Windows the profile functions are kernel32's own:
// GetPrivateProfileStringA and WritePrivateProfileStringA.

#include <windows.h>
