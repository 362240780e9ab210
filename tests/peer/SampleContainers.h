#pragma once

#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <memory>

namespace peer {

namespace sample {
// The containers of "Apollo" that the peer can find: numbers 1 to ApolloLastTaskNo under
// main project ApolloMainPrjNo.
constexpr int32_t ApolloMainPrjNo = 1;
constexpr int32_t ApolloLastTaskNo = 40;
} // namespace sample

class ProjectStore;

// (8,42) "MAIN_PRJ", "TASKNO" -> "NO": the project of a sample container; status -1 for a
// container the sample does not have, or a request without both numbers. Given the store of
// the projects' containers, a container "Apollo" holds now, also one made since.
void InstallSampleContainerLookup(TestPeer& peer, std::shared_ptr<ProjectStore> store = {});

} // namespace peer
