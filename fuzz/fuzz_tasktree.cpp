// Task tree from a project-information record of arbitrary bytes: the load and the three
// builds end normally on anything; a damaged record gives a shorter tree. The first byte
// chooses the signed-in user's flags and the sort.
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
