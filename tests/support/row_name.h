#pragma once
// Names parameterised test rows after their `name` field, as gtest needs
// them (letters, digits and underscores). Each row type also has a printer
// beside its table, so that gtest's messages ("where GetParam() = ...") give
// the row's name instead of its bytes:
//   void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace devcollect::testing {

struct RowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    std::string out;
    for (const char* p = row.param.name; *p != '\0'; ++p) {
      out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return out;
  }
};

}  // namespace devcollect::testing
