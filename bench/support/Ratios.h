// A benchmark main that prints, after the usual table, how benchmarks compare: each registered
// ratio is the real time of one benchmark over another's (ours over a peer, or over the floor).
#pragma once

#include <string>

namespace bench_support {

// Prints "label: numerator / denominator = x.xx" after the run when both were measured.
void RegisterRatio(std::string label, std::string numerator, std::string denominator);

} // namespace bench_support
