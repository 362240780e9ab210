// The change check's answer from arbitrary bytes: the reader ends normally on anything and
// keeps no change of a container the user may not read. The first byte chooses the
// signed-in user: bit 0 an administrator, bit 1 a member of group 21.
#include "client/favourites/srcChangeCheckReply.h"
#include "platform/core/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    TLoginIdentity login;
    login.UserNo = 8;
    login.IsAdmin = (data[0] & 1) != 0;
    if ((data[0] & 2) != 0) {
        login.GroupNos = { 21 };
    }
    plat::MemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    TStreamData record(stream);
    TChangeCheckReply reply;
    ReadChangeCheckReply(record, login, reply);
    for (const TFavouriteSetData* set : { &reply.Public, &reply.Own }) {
        for (const TFavouriteLinkEntry& entry : set->Links) {
            if (entry.Link == nullptr || (!entry.Changes.empty() && entry.Link->Kind != fkContainer)) {
                std::abort();
            }
        }
    }
    if (reply.Public.HasRoot && reply.Public.Groups.empty() && reply.Public.Links.empty()
        && reply.Faults.empty()) {
        // A public root comes only with a group count above 0, whose groups then follow
        // or are reported missing.
        std::abort();
    }
    SortMyContainers(reply.MyTasks);
    return 0;
}
