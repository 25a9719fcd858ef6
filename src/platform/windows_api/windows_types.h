#pragma once
// On Windows the Windows types are the system's own. This folder stands first
// on the include path of the Windows build, so that "windows_types.h",
// "profile/private_profile.h" and "shell/shell_api.h" name the system's
// declarations there and the stand-ins' declarations on Linux.

#include <windows.h>
