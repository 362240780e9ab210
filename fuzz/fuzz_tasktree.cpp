// Task tree from a project-information record of arbitrary bytes: the load and the three
// builds end normally on anything; a damaged record gives a shorter tree. The first byte
// chooses the signed-in user's flags and the sort, and with bits 5-6 set the other readers
// of a project's load: the deleted-container list (its folders recorded, never deleted),
// the category list and members replies, and the expanded-state file.
#include "client/tasks/srcExpandedTaskNos.h"
#include "client/tasks/srcTaskCategory.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskTreeProc.h"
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
    if (size == 0) {
        return 0;
    }
    const uint8_t flags = data[0];
    plat::MemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    TStreamData record(stream);
    switch ((flags >> 5) & 3) {
    case 1: {
        const std::string base = "/nonexistent/Prj/7/";
        const TDeletedContainers list = ReadDeletedContainers(record, base);
        for (const std::string& folder : list.Folders) {
            Check(folder.rfind(base, 0) == 0 && folder.size() > base.size() + 1);
            Check(folder.find_first_not_of("0123456789/", base.size()) == std::string::npos);
            Check(folder[base.size()] != '0');
        }
        return 0;
    }
    case 2: {
        const auto categories = ReadCategoryList(record);
        Check(categories.size() <= size);
        const auto members = ReadCategoryMembers(record);
        Check(members.size() * 4 <= size);
        return 0;
    }
    case 3: {
        TExpandedTaskNos state(2, 12, 7, std::string());
        state.LoadFromRecord(record);
        Check(static_cast<size_t>(state.Count()) * 4 <= size);
        TTaskFullTree tree;
        state.HasState = true;
        state.Restore(tree);
        return 0;
    }
    default:
        break;
    }
    TLoginIdentity login;
    login.UserNo = 2;
    login.IsAdmin = flags & 1;
    login.GroupNos = { 3 };
    TPrjSvc svc;
    auto tree = std::make_unique<TTaskFullTree>();
    TTaskInfo* project = TTaskTreeProc::LoadProject(*tree, &svc, record, login);
    Check(!project || project->No == 0);
    Check(!login.IsAdmin || project);
    const int total = tree->Count();

    TTaskTreeProc proc;
    proc.TakeFullTree(std::move(tree));
    if (flags & 2) {
        proc.BuildMiniTree(std::vector<int32_t> { 0, 1, 2, 3 });
    } else {
        proc.BuildMiniTree();
    }
    int32_t deepest = 0;
    proc.BuildDisplayedTree(deepest);
    proc.SortByColumn((flags >> 2) & 3);
    proc.SortByColumn((flags >> 4) & 1);
    // Every shown node's record belongs to the full tree, and nothing is shown twice more
    // often than the full tree holds it.
    proc.DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
        Check(n->Record() && FullNodeOf(*n->Record())
            && FullNodeOf(*n->Record())->Record() == n->Record());
        return true;
    });
    proc.MiniTree().Tree().ForEach([&](TTaskViewNode* n) {
        Check(MiniNodeOf(*n->Record(), proc.MiniTreeGeneration) == n);
        return true;
    });
    Check(proc.DisplayedTree().Tree().Count() <= total);
    Check(proc.GetStatusText(0).find("Total: " + std::to_string(total) + " ") != std::string::npos);
    proc.Clear();
    return 0;
}
