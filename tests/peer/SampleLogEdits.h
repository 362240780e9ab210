#pragma once

#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleRights.h"

#include <memory>

namespace peer {

// Writing logs into the store: (8,43) the current header of a log and its reply count,
// (8,5) a new log or reply and (8,10) a change, each answered once, then the attachments'
// file frames, then the log's number and update time. Another project gets status -1, a
// log that is not there -41. With rights, a log the user may not write or change there gets
// -1 at the first reply and nothing is kept.
void InstallSampleLogEdits(TestPeer& peer, std::shared_ptr<LogStore> store, RightsOf rights = {});

} // namespace peer
