#pragma once
// An entry that could not be copied, and what the user decides about it.

#include <string>
#include <system_error>

namespace devcollect::shell {

enum class ItemStep {
  OpenSource,       // opening a file or folder to copy
  ListFolder,       // reading the entries of a folder
  ReadSource,       // reading a file's bytes or a link's target
  CreateTarget,     // creating a file, folder or link in the destination
  WriteTarget,      // writing a file's bytes
  FinishTarget,     // setting mode and time, giving the file its name
  UnsupportedType,  // a device, FIFO or socket: nothing that can be copied
  TargetReplaced,   // a folder the copy made was swapped for another entry meanwhile
  IntoDestination,  // a source folder that is the destination or a folder of this copy (a mount, say)
};

struct ItemError {
  ItemStep step = ItemStep::OpenSource;
  std::string path;  // the entry concerned, as the user knows it (UTF-8)
  std::error_code code;
};

enum class Decision { TryAgain, Skip, Cancel };

// The error in plain words, in Korean (UTF-8): what failed, and why. A name
// that is too long is named in the cause (the last component of `path`).
[[nodiscard]] std::string describeStep(ItemStep step);
[[nodiscard]] std::string describeCause(const ItemError& error);

}  // namespace devcollect::shell
