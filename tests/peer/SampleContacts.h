#pragma once

#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace peer {

// Each user's contact list and the requests still unanswered, as the server keeps them for
// a run. From the sample: alice has bob in "Friends" and carol in "Work", bob has alice and
// carol, carol has nobody. New groups, contacts and requests are numbered from 500.
struct ContactStore {
    struct Group {
        int32_t no = 0;
        std::string name;
    };
    struct Contact {
        int32_t no = 0;
        int32_t userNo = 0;
        std::string userId;
        int32_t groupNo = 0;
        uint8_t state = 0;
    };
    struct Own {
        std::vector<Group> groups;
        std::vector<Contact> contacts;
    };
    struct Request {
        int32_t refNo = 0;
        int32_t from = 0;
        int32_t to = 0;
    };
    // The user's list; the caller holds the mutex.
    Own& Of(int32_t userNo);

    std::mutex mutex;
    std::map<int32_t, Own> own;
    std::vector<Request> pending;
    int32_t nextNo = 500;
};

// One contact record as the server sends it (ids 1 kind, 2 number, 9 user, 5 ID, 4 group,
// 10 state).
std::string ContactRecord(const ContactStore::Contact& contact);

// (2,4) and (3,12) ... (3,20) over the store. A new contact reaches the other user's
// sessions as a (3,15) push, an approval goes back to the asker as (3,19); (3,18) and
// (3,20) are answered with pushes on the asking connection.
std::shared_ptr<ContactStore> InstallSampleContacts(TestPeer& peer);

} // namespace peer
