#pragma once
// The shell's file operation: SHFileOperationA with its request record, as the
// program calls it. Only copying is provided.
//
// FO_COPY copies every entry that the source list names into the destination
// folder, with everything under each folder:
//   1. The source list is parsed and each name resolved through the drive map
//      (wildcards in the last component select the matching files and
//      folders). A name that selects nothing shows the error window and ends
//      the operation before anything is copied.
//   2. A destination folder that does not exist is created when the user says
//      yes to the question window; no ends the operation (cancelled).
//   3. A source that is the destination, or a folder that contains it (by
//      device and inode, so also through links and bind mounts), shows the
//      error window and ends the operation before anything is copied.
//   4. Each source is copied under its own name, or, when that name exists in
//      the destination in any case, under "NAME - 복사본", then
//      "NAME - 복사본 (2)", (3), ... (for a file the suffix stands before the
//      extension). Nothing is ever replaced: every name is created exclusively.
//   5. Under a folder everything is copied: folders, regular files with their
//      bytes (holes kept), permission bits as `cp -r` gives them and
//      modification time, and symbolic links as links. A source that is
//      itself a symbolic link is followed. A file appears under its name only
//      once it is complete.
//   6. An entry that cannot be copied shows the item error window: Try Again
//      repeats it, Skip leaves it out, Cancel ends the operation. The progress
//      window can cancel at any moment.
// It returns when the operation has ended; the windows are owned by `hwnd`.
//
// Undo: Linux keeps no undo information for a copy; FOF_ALLOWUNDO is accepted
// and has no effect.

#include "windows_types.h"

#pragma pack(push, 1)
struct SHFILEOPSTRUCTA {
  HWND hwnd;
  UINT wFunc;
  LPCSTR pFrom;  // names, each ended by a zero byte; the list ends with a second zero
  LPCSTR pTo;    // the destination folder, ended the same way
  WORD fFlags;
  BOOL fAnyOperationsAborted;  // set: something was cancelled or skipped
  LPVOID hNameMappings;
  LPCSTR lpszProgressTitle;
};
#pragma pack(pop)

inline constexpr UINT FO_MOVE = 0x0001;
inline constexpr UINT FO_COPY = 0x0002;
inline constexpr UINT FO_DELETE = 0x0003;
inline constexpr UINT FO_RENAME = 0x0004;

inline constexpr WORD FOF_MULTIDESTFILES = 0x0001;
inline constexpr WORD FOF_SILENT = 0x0004;
inline constexpr WORD FOF_RENAMEONCOLLISION = 0x0008;
inline constexpr WORD FOF_NOCONFIRMATION = 0x0010;
inline constexpr WORD FOF_WANTMAPPINGHANDLE = 0x0020;
inline constexpr WORD FOF_ALLOWUNDO = 0x0040;
inline constexpr WORD FOF_SIMPLEPROGRESS = 0x0100;
inline constexpr WORD FOF_NOCONFIRMMKDIR = 0x0200;
inline constexpr WORD FOF_NOERRORUI = 0x0400;
inline constexpr WORD FOF_NORECURSION = 0x1000;

// Results of SHFileOperationA. Anything but 0 means that not everything named
// was copied.
inline constexpr int kFileOpSuccess = 0;
inline constexpr int kFileOpSourceNotFound = 0x2;        // a source name selects nothing
inline constexpr int kFileOpDestinationNotFound = 0x3;   // the destination cannot be found or created
inline constexpr int kFileOpNotSupported = 0x32;         // an operation or flag that is not provided
inline constexpr int kFileOpInvalidRequest = 0x57;       // no request record
inline constexpr int kFileOpDestinationInSource = 0x76;  // the destination is a source or inside one
inline constexpr int kFileOpNoSource = 0x7C;             // the source or destination list is empty
inline constexpr int kFileOpDestinationIsFile = 0x7E;    // the destination exists and is not a folder
inline constexpr int kFileOpCancelled = 0x4C7;           // the user cancelled
inline constexpr int kFileOpItemsSkipped = 0x10000;      // entries were left out after an error

// Performs the request; see above. `fAnyOperationsAborted` is set to 1 when
// the user cancelled or skipped anything, else 0. Flags other than
// FOF_ALLOWUNDO and FOF_RENAMEONCOLLISION, and operations other than FO_COPY,
// give kFileOpNotSupported without touching anything; FOF_RENAMEONCOLLISION is
// required, as nothing is ever replaced.
int SHFileOperationA(SHFILEOPSTRUCTA* lpFileOp);
