#pragma once
// On Windows the Windows types are the system's own. The Windows build puts
// this folder on the include path where the Linux build has the stand-ins'
// headers (stand_in/windows_types.h, profile/stand_in, shell/stand_in), so
// that "windows_types.h", "profile/private_profile.h" and "shell/shell_api.h"
// name the system's declarations there.

#include <windows.h>
