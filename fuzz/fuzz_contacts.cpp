// The contact pushes and the answer to an approval from arbitrary bytes: the requests of a
// (3,15) push, the user numbers of a (3,19) push and the contacts of the (3,19) reply end
// normally on anything, never hold more entries than the record has bytes for, and never
// spin on a forged count. The first byte chooses the reader.
#include "client/messaging/srcBuddyRecords.h"
#include "client/session/srcMainSocket.h"
#include "foundation/MessengerTree.h"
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
    const size_t rest = size - 1;
    plat::MemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, rest));
    TStreamData record(stream);
    switch (data[0] % 3) {
    case 0: {
        // Each pair takes two 5-byte integers.
        const auto requests = ReadContactRequests(record);
        Check(requests.size() * 10 <= rest);
        break;
    }
    case 1: {
        const auto userNos = ReadApprovedUserNos(record);
        Check(userNos.size() * 5 <= rest);
        break;
    }
    default: {
        // Each contact is a sub-record with at least its 5-byte header.
        const auto contacts = ReadApprovedContacts(record);
        Check(contacts.size() * 5 <= rest);
        for (const auto& contact : contacts) {
            Check(contact != nullptr && contact->Kind() == mkBuddy && contact->Node == nullptr);
        }
        break;
    }
    }
    return 0;
}
