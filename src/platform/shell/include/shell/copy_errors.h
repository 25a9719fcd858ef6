#pragma once
// An entry that could not be copied, and what the user decides about it.

#include <cstdint>
#include <string>
#include <system_error>

namespace devcollect::shell {

enum class ItemStep {
  OpenSource,       // opening a file or folder to copy
  ListFolder,       // reading the entries of a folder
  ReadSource,       // reading a file's bytes or a link's target
  CreateTarget,     // creating a file, folder or link in the destination
  WriteTarget,      // writing a file's bytes
  FinishTarget,     // giving a file its mode, time and name
  FinishFolder,     // giving a folder its mode and time once everything in it is done
  UnsupportedType,  // a device, FIFO or socket: nothing that can be copied
  TargetReplaced,   // a folder the copy made was swapped for another entry meanwhile
  IntoDestination,  // a source folder that is the destination or a folder of this copy (a mount, say)
};

// Why, where the copy knows more than the system's error code tells.
enum class ItemCause {
  SystemError,       // the code says it all
  NameRefused,       // the drive does not take the name: `what` says which part of it
  TooLargeForDrive,  // the file (`needed` bytes) is larger than the drive's largest file (`available`)
  NoRoomForFile,     // the file (`needed` bytes) is larger than the drive's free space (`available`)
  NoEntriesLeft,     // the drive has space but can hold no further file or folder (no inodes left)
  BecameLink,        // the entry was swapped for a symbolic link while the copy ran
  BecameFolder,      // the file was swapped for a folder while the copy ran
  BecameOther,       // the folder was swapped for a file (or another entry but a link) while the copy ran
  LinksNotHeld,      // the drive cannot hold symbolic links
};

struct ErrorDetail {
  ItemCause cause = ItemCause::SystemError;
  // NameRefused: the part of the name at fault; a name too long: how long a
  // name the drive takes (UTF-8, as the user reads it).
  std::string what;
  std::uint64_t needed = 0;
  std::uint64_t available = 0;
  std::string name;  // the entry's own name, shown (UTF-8); else the last part of the path

  [[nodiscard]] static ErrorDetail because(ItemCause cause, std::string what = {}) {
    ErrorDetail detail;
    detail.cause = cause;
    detail.what = std::move(what);
    return detail;
  }
  [[nodiscard]] static ErrorDetail sizes(ItemCause cause, std::uint64_t needed, std::uint64_t available) {
    ErrorDetail detail = because(cause);
    detail.needed = needed;
    detail.available = available;
    return detail;
  }
};

struct ItemError {
  ItemStep step = ItemStep::OpenSource;
  std::string path;  // the entry concerned, as the user knows it (UTF-8)
  std::error_code code;
  ErrorDetail detail;
};

enum class Decision { TryAgain, Skip, Cancel };

// What the user answers about an entry: the decision, and whether it holds
// for every entry that cannot be copied from here on ("이후 항목에도 같은 선택
// 적용"). The copy remembers a Skip for the rest and asks no more; Try Again
// is never for the rest, and a Cancel ends the copy anyway.
struct ItemAnswer {
  ItemAnswer(Decision d, bool rest = false) : decision(d), forTheRest(rest) {}  // a Decision alone is an answer
  Decision decision;
  bool forTheRest;
};

// The error in plain words, in Korean (UTF-8): what failed, and why. Every
// cause has a sentence of its own, and so has every system error code the
// copy can meet; any other code is named by its number. No text of the
// system's own (strerror, which is English) ever appears. A name that is too
// long is named in the cause (the last component of `path`).
[[nodiscard]] std::string describeStep(ItemStep step);
[[nodiscard]] std::string describeCause(const ItemError& error);

// The sentence for the system error `code` alone.
[[nodiscard]] std::string describeErrorCode(int code);

// A size as the copy's windows show it: "4.0 GB", "512 바이트".
[[nodiscard]] std::string describeSize(std::uint64_t bytes);

}  // namespace devcollect::shell
