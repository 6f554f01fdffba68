#include "core/numbered_error.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

TEST(NumberedError, SystemErrorsMapToTheWellKnownNumbers) {
  struct Case {
    uint32_t system;
    ErrorMapping mapping;
    int32_t expected;
  };
  const Case cases[] = {
      {2, ErrorMapping::Standard, 53},   {3, ErrorMapping::Standard, 53},     {123, ErrorMapping::Standard, 53},
      {267, ErrorMapping::Standard, kErrOperation}, {267, ErrorMapping::Folder, 53},
      {5, ErrorMapping::Standard, 70},   {65, ErrorMapping::Standard, 70},    {183, ErrorMapping::Standard, 58},
      {32, ErrorMapping::Standard, kErrOperation},  {32, ErrorMapping::Move, 70}, {74, ErrorMapping::Move, 70},
      {116, ErrorMapping::Move, kErrOperation},     {116, ErrorMapping::ShellMove, 70},
      {120, ErrorMapping::ShellMove, 70}, {112, ErrorMapping::Standard, kErrOperation},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MapSystemError(c.system, c.mapping), c.expected) << "system error " << c.system;
}

TEST(NumberedError, OperationErrorsNameTheOperationAndTheSystemError) {
  NumberedError e = SystemCallError(1117, ErrorMapping::Standard, L"OpenForInput", L"OpenForInput error ");
  EXPECT_EQ(e.number(), -2147220991);
  EXPECT_EQ(e.source(), L"OpenForInput");
  EXPECT_EQ(e.description(), L"OpenForInput error 1117");

  NumberedError known = SystemCallError(5, ErrorMapping::Standard, L"GetAttr function", L"GetAttr error ");
  EXPECT_EQ(known.number(), 70);
  EXPECT_EQ(known.description(), L"Permission denied");
}

}  // namespace
}  // namespace tovak
