// Feeds arbitrary bytes to the project-list reader as an (8,1) reply: forged row and
// deletion counts must neither spin nor allocate beyond what the bytes hold.
#include "client/tasks/srcPrjList.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    plat::MemoryStream stream(bytes);
    TStreamData reply(stream);
    TProjectListReply list;
    if (ReadProjectListReply(reply, list)) {
        for (const auto& item : list.Items) {
            TStreamData record;
            item->WriteToStream(record);
        }
    }
    return 0;
}
