// The coordination view's replies of arbitrary bytes: the bytes are read as a team-task reply
// for four memberships, then as a permission reply into the permit trees that it made, whose
// rights are then computed. Nothing may crash, spin or allocate beyond what the bytes carry.
#include "client/tasks/srcCoordinateData.h"
#include "foundation/Unit_Strm.h"
#include "platform/core/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<TCoordMember> members {
        { 7, { 1, 50 } }, { 8, { 1 } }, { 7, { 1, 50 } }, { 9, { 1, 60 } } };
    TTeamTaskLoad load;
    {
        plat::MemoryStream stream(bytes);
        TStreamData params(stream);
        params.Rewind();
        ReadTeamTasksReply(params, members, load);
    }
    // A record takes at least one byte per field; a group's record reaches every member.
    for (const auto& list : load.Tasks) {
        Check(list.size() * 31 <= size);
        for (const auto& task : list) {
            Check(task->PermitTree != nullptr);
        }
    }
    plat::MemoryStream stream(bytes);
    TStreamData params(stream);
    params.Rewind();
    TLoginIdentity login;
    login.UserNo = 7;
    login.GroupNos = { 1, 50 };
    ReadPermissionReply(params, *load.Trees, true, login);
    for (int i = 0; i < load.Trees->Count(); ++i) {
        Check(static_cast<size_t>(load.Trees->GetItem(i)->Entries().Count()) * 10 <= size);
    }
    CalcPermitTrees(*load.Trees, login);
    for (const std::string& list : SplitProjectNumbers(*load.Trees)) {
        Check(!list.empty() && list.size() <= 255);
    }
    return 0;
}
