// The overlap rule of the space gate: a shared write overlapped another when
// that one was running as it started or started while it ran.

#include "shell/space_gate.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/row_name.h"

namespace {

using devcollect::shell::SpaceGate;

// When the other write starts and ends, next to the write that is asked.
enum class Other {
  Never,
  BeforeAndEndsBefore,
  BeforeAndRunsOn,
  BeforeAndEndsDuring,
  DuringAndEndsDuring,
  DuringAndRunsOn
};

struct OverlapRow {
  const char* name;
  Other other;
  bool overlapped;
};
void PrintTo(const OverlapRow& row, std::ostream* os) { *os << row.name; }

class SpaceGateOverlap : public ::testing::TestWithParam<OverlapRow> {};

TEST_P(SpaceGateOverlap, TellsWhetherAnotherWriteRanBeside) {
  const Other other = GetParam().other;
  SpaceGate gate;
  std::optional<SpaceGate::SharedWrite> before;
  if (other == Other::BeforeAndEndsBefore || other == Other::BeforeAndRunsOn || other == Other::BeforeAndEndsDuring) {
    before.emplace(gate);
  }
  if (other == Other::BeforeAndEndsBefore) before.reset();
  const SpaceGate::SharedWrite mine(gate);
  if (other == Other::BeforeAndEndsDuring) before.reset();
  std::optional<SpaceGate::SharedWrite> during;
  if (other == Other::DuringAndEndsDuring || other == Other::DuringAndRunsOn) during.emplace(gate);
  if (other == Other::DuringAndEndsDuring) during.reset();
  EXPECT_EQ(mine.overlapped(), GetParam().overlapped);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SpaceGateOverlap,
    ::testing::Values(OverlapRow{"alone", Other::Never, false},
                      OverlapRow{"other_ended_before_it_started", Other::BeforeAndEndsBefore, false},
                      OverlapRow{"other_running_throughout", Other::BeforeAndRunsOn, true},
                      OverlapRow{"other_running_at_start_ends_during", Other::BeforeAndEndsDuring, true},
                      OverlapRow{"other_starts_and_ends_during", Other::DuringAndEndsDuring, true},
                      OverlapRow{"other_starts_during_runs_on", Other::DuringAndRunsOn, true}),
    devcollect::testing::RowName{});

}  // namespace
