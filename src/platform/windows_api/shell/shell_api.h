#pragma once
// On Windows the shell's file operation is shell32's own: SHFileOperationA
// with SHFILEOPSTRUCTA, FO_COPY and the FOF_ flags. shell32 renames on a name
// collision (FOF_RENAMEONCOLLISION) and shows its own progress, question and
// error windows, owned by the request's `hwnd`.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
