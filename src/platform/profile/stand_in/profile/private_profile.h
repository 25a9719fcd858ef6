#pragma once
// The profile functions: read one value of an INI file, as Windows'
// GetPrivateProfileStringA does. No state is kept between calls: every lookup
// opens the file, reads it once from its start up to the size it had when it
// was opened (or until no later byte can change the answer), and closes it.
// Only the line being read is kept, so memory does not grow with the file.
//
// The file's syntax:
//   - A line ends at LF, CR or any run of them. Each line is trimmed of blanks
//     (TAB, LF, VT, FF, CR, 0x1A, space) at both ends; blank lines are ignored.
//     A line longer than 1 MiB is read as its first 1 MiB.
//   - "[name]": a line starting with '[' that holds a ']' opens the section
//     named by the trimmed text up to the last ']'; the rest is ignored.
//   - "key=value": key before the first '=', value after it, both trimmed. A
//     line without '=' is a key without a value: looking it up gives the
//     default, it hides a later entry of the same key, and the list of the
//     section's keys leaves it out.
//   - ';' and '#' are ordinary characters: there are no comments.
//   - A NUL byte ends the name or value it stands in, not the line.
//   - Lines before the first heading form the section with the empty name.
//   - Only the first section of a name is searched, and in it the first entry
//     of a key.
//   - Names match without regard to the case of ASCII letters, per character
//     of code page 949 (the second byte of a double-byte character is never
//     folded).
//   - A value of two bytes or more that begins and ends with the same quote
//     (' or ") is given without those two bytes; nothing else is interpreted.
//   - A file that starts with a UTF-8, UTF-16 LE or UTF-16 BE byte-order mark
//     is read in Unicode (UTF-16 decoded, an unpaired surrogate or an odd
//     last byte read as U+FFFD). A file without a mark is read as UTF-8 only
//     when it is valid UTF-8 and either holds a sequence of three or four
//     bytes (all Hangul in UTF-8 does) or is not valid code page 949; any
//     other file is code page 949. Values of a Unicode file are given in code
//     page 949, '?' standing for a character that code page 949 lacks.
// The file name is a Windows path, mapped by the active drive map.

#include "windows_types.h"

// Copies the value of `lpKeyName` in section `lpAppName` of the file
// `lpFileName` into `lpReturnedString` and returns the number of bytes placed,
// the terminating zero not counted. In every case:
//   - found: the value (count 0 for an empty value);
//   - no such file, a folder, an unreadable or non-regular file (a FIFO is
//     not waited for), a read that fails, no such section, no such key, a key
//     without value, and any failure inside the reader (no memory):
//     `lpDefault` without its trailing spaces (a null default is the empty
//     text);
//   - a text longer than nSize - 1 bytes: its first nSize - 1 bytes and that
//     count; when that cut would split a double-byte character, its lone lead
//     byte is dropped too and the count is nSize - 2;
//   - nSize 0 or a null buffer: 0, nothing written.
// Section and key are trimmed of blanks before matching. A null section lists
// the name of every heading in the file's order (a name that occurs twice is
// listed twice), a null key the keys of the section's entries; an empty name
// is never listed, since it would read as the list's end. Each name ends with
// a zero and the list with a second one; a list that does not fit is cut,
// its last name too, and ends in two zeros, the count then being nSize - 2.
// Never throws.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) noexcept;

// With section, key and value all null: the request to flush what is cached
// for `lpFileName`. Nothing is cached, so it writes nothing, creates no file
// and returns 1. Writing entries is not provided: any other call returns 0
// and changes nothing.
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) noexcept;
