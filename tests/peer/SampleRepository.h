#pragma once

#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleProjectList.h"
#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <string>

namespace peer {

namespace sample {
constexpr int32_t ApolloPrjNo = 1;
constexpr int32_t RepoPort = 10104;
} // namespace sample

// The sample repository of project "Apollo": root "Docs" (not fixed) with nested folders,
// files of alice and bob, a container prefix "Apollo" under "Designs", a folder with no
// entries ("Hidden", gone for bob) and one kept for bob only for its child ("Private" with
// "Shared"); a locked root "Archive"; a public preset and history.
RepoMeta SampleRepositoryMeta();
// Writes the sample's folders and files into the folder when it holds nothing yet
// (creating it when missing); false when it already held something or cannot be written.
bool SeedSampleRepository(const std::string& folder);
// The folder quov-peer serves when none is given: $XDG_DATA_HOME (or ~/.local/share)
// + "/quov-peer/repository".
std::string DefaultRepositoryFolder();

// (3,21) on the main peer: the listed projects that are enabled may be opened, their
// project server the peer itself and their repository server 127.0.0.1 on repoPort; a
// disabled project and one not listed are not enabled. The list is the one given, else the
// sample's. Asked with "PRJ_VIEW" false it names the project server alone.
void InstallSampleProjectLookup(TestPeer& peer, int repoPort, ProjectLookup listed = {});

} // namespace peer
