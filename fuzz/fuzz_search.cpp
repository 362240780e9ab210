// A search reply of arbitrary bytes: its pairs and projects are read as far as the record
// holds them, each project is loaded into the full tree, marked and pruned. Nothing may
// crash, spin or allocate beyond what the bytes carry.
#include "client/tasks/srcSearchCtrl.h"
#include "client/tasks/srcSearchPrjOption.h"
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
    plat::MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    TStreamData params(stream);
    params.Rewind();
    TSearchReply reply = ReadSearchReply(params);
    // A pair takes at least two 5-byte integers, a project a number and a sub-record header.
    Check(static_cast<size_t>(reply.Found.Count()) * 10 <= size);
    Check(reply.Projects.size() * 10 <= size);
    TTaskFullTree tree;
    TPrjSvc svc;
    const TLoginIdentity login { 7, true, {} };
    for (auto& [prjNo, bytes] : reply.Projects) {
        TStreamData record(*bytes);
        record.Rewind();
        TTaskTreeProc::LoadProject(tree, &svc, record, login);
    }
    TSearchPrjOption option("alice");
    option.LogOption.Keywords = { "x" };
    option.Evaluate();
    option.Results() = std::move(reply.Found);
    option.MarkTree(tree);
    PruneFullTree(tree);
    tree.ForEach([](TTaskFullNode* node) {
        Check(node->HasChildren() || node->StateIndex != tnsPlain);
        return true;
    });
    return 0;
}
