// Counters that let tests see how much work the component model's containers do, where the
// result alone cannot show it (a linear and a quadratic teardown leave the same empty list).
#pragma once

#include <cstdint>

namespace vcl::testing {

// The list entries collections have compared, since the process started, while finding an
// item that leaves them (deleted, cleared, moved to another collection).
uint64_t CollectionRemoveSteps();

} // namespace vcl::testing
