#pragma once
// A form description embedded in the program when it is built (CMake's
// devcollect_embed_form generates one FormResource per description file).

#include <string_view>

struct FormResource {
  std::string_view fileName;  // the description's file name, for error texts ("Unit1.dfm")
  std::string_view text;      // its text, byte for byte as written (UTF-8)
};
