#pragma once

#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TClientConfig;

// A good (8,1) reply as plain records, read on the worker; the GUI thread fills the list.
struct TProjectListReply {
    int32_t Total = 0;
    std::vector<std::unique_ptr<TPrjListItem>> Items;
    // The projects deleted since the date sent: project and main project numbers.
    TDateTime DelDate = 0;
    std::vector<std::pair<int32_t, int32_t>> Deleted;
};

void WriteProjectListRequest(TStreamData& params, TDateTime delDate, int32_t page, uint16_t rows);
// False for a reply whose "ROWS" or "DELETED" count more records than it holds.
bool ReadProjectListReply(TStreamData& reply, TProjectListReply& out);

// A main project moves past main projects, a child only past the children of its own main
// project right beside it. The row index of the target, -1 for none.
int FindProjectMoveTarget(const std::vector<const TPrjData*>& rows, int index, bool up);
// A drop of one row on another: main project on main project, child on a child of the same
// main project.
bool IsSameProjectLevel(const TPrjData& source, const TPrjData& target);
// The (8,36) and (8,37) parameters; false, writing nothing, when both order values of the
// two are equal and nothing would move.
bool WriteMoveProjectRequest(TStreamData& params, const TPrjData& source, const TPrjData& target);

// What a deleted project leaves in the cache: a main project its whole folder, a child
// project its expanded-state file and its folder inside the main project's.
struct TDeletedProjectPaths {
    std::vector<std::string> Folders;
    std::vector<std::string> Files;
};
TDeletedProjectPaths DeletedProjectPaths(
    const TClientConfig& config, int32_t prjNo, int32_t mainPrjNo);

// "DeletedDate.dat" in the server's project folder: one untagged date-time, 0 when missing.
std::string DeletedDateFile(const TClientConfig& config);
TDateTime ReadProjectsDeletedDate(const TClientConfig& config);
bool WriteProjectsDeletedDate(const TClientConfig& config, TDateTime date);
