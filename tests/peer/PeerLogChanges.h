#pragma once

#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleRights.h"

namespace peer {

// What the users do to the sample logs besides reading them: (8,57) rename, (8,9) delete,
// (8,52) priority, (8,30) read marks, (8,50) reorder, (8,34) attachment changes with their
// file frames, (8,35) the attachment list and (8,8) one attachment with its file frame.
// A log that is not there gets -41, another project -1. With rights, a change the user's rights
// on the container forbid gets -1 and changes nothing: rename and delete by the kind and author
// of each log, priority and reorder need IM, attachments AU, a download AD.
void InstallLogChanges(TestPeer& peer, std::shared_ptr<LogStore> store, RightsOf rights = {});

} // namespace peer
