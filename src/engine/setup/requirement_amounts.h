// The amount test of the machine requirements: a measured amount (as the
// machine measures give it) against a required text such as "500M" or
// "1.5G" with its unit letter B, K, M or G.
#pragma once

#include <string>

#include "engine/machine_measures.h"

namespace tovak {

enum class AmountKind { Memory, DiskSpace };

// 1 when the measured amount satisfies the requirement, 0 when it does not,
// -1 when the measure is unknown (the test counts as passed). Memory needs at
// least the required amount, disk space strictly more. A requirement without
// its unit letter is never met.
int AmountTest(const Amount& measured, const std::wstring& required, AmountKind kind);

}  // namespace tovak
