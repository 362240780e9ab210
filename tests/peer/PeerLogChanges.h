#pragma once

#include "tests/peer/SampleLogs.h"

namespace peer {

// What the users do to the sample logs besides reading them: (8,57) rename, (8,9) delete,
// (8,52) priority, (8,30) read marks, (8,50) reorder, (8,34) attachment changes with their
// file frames, (8,35) the attachment list and (8,8) one attachment with its file frame.
// A log that is not there gets -41, another project -1.
void InstallLogChanges(TestPeer& peer, std::shared_ptr<LogStore> store);

} // namespace peer
