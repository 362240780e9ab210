#pragma once

#include "tests/peer/TestPeer.h"

#include <cstdint>

namespace peer {

namespace sample {
// The containers of "Apollo" that the peer can find: numbers 1 to ApolloLastTaskNo under
// main project ApolloMainPrjNo.
constexpr int32_t ApolloMainPrjNo = 1;
constexpr int32_t ApolloLastTaskNo = 40;
} // namespace sample

// (8,42) "MAIN_PRJ", "TASKNO" -> "NO": the project of a sample container; status -1 for a
// container the sample does not have, or a request without both numbers.
void InstallSampleContainerLookup(TestPeer& peer);

} // namespace peer
