/*
 * Answers contact-list requests for a test peer out of one in-memory store, where every user has
 * groups and contacts of their own and the requests between users wait in a shared pending list.
 * Each responder locks the store, reads or changes it and returns a Script of replies and pushes;
 * those that need parameters decode them before taking the lock. A contact request starts at
 * (3,15), which adds a contact in state 0, queues the request and pushes it to the other user.
 * That user's answer at (3,19) takes it off the queue and, if accepted, puts both sides in state
 * 2.
 */
#include "tests/peer/SampleContacts.h"

#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/PeerIdFields.h"
#include "tests/peer/SampleOrganisation.h"

#include <algorithm>

namespace peer {

namespace {

// These go out as the status of a reply, beside 1 for success and -1 for a request that could not
// be decoded.
constexpr int8_t NoSuchItem = -41;
constexpr int8_t AlreadyThere = -42;

std::string groupRecord(const ContactStore::Group& group) {
    return IdByte(1, 1) + IdInt(2, group.no) + IdStr(3, group.name) + IdInt(4, 0);
}

Packet packet(uint16_t main, uint16_t sub, std::string params, int8_t status = 1) {
    Packet p;
    p.mainCmd = main;
    p.subCmd = sub;
    p.status = status;
    p.params = std::move(params);
    return p;
}

// A reply of the (3, sub) family with empty params. The sub number has to be that of the responder
// using it, since nothing here takes it from the request.
Script status(uint16_t sub, int8_t value) {
    return { Step::Reply(packet(3, sub, {}, value)) };
}

Script numbered(uint16_t sub, int32_t no) {
    return { Step::Reply(packet(3, sub, RecordWriter().Integer(no, "NO").Bytes())) };
}

const char* sampleId(int32_t userNo) {
    switch (userNo) {
    case sample::AliceNo:
        return "alice";
    case sample::BobNo:
        return "bob";
    case sample::CarolNo:
        return "carol";
    default:
        return "";
    }
}

// Returns a pointer into the list, null when nothing matches. The pointer lasts only until the
// list is changed, and it is const when the list is.
template <class List, class Pred> auto* findIn(List& list, Pred pred) {
    const auto it = std::find_if(list.begin(), list.end(), pred);
    return it != list.end() ? &*it : nullptr;
}

// The pending requests to a user as the (3,15) push lists them.
std::string requestList(const std::vector<ContactStore::Request>& pending, int32_t to) {
    // The count goes before the pairs but is known only after the filter has run, so the pairs
    // gather in a writer of their own. Two requests to this user, from 5 with refNo 201 and from 6
    // with refNo 203, give CNT 2 and then 5, 201, 6, 203.
    RecordWriter w;
    int32_t count = 0;
    RecordWriter pairs;
    for (const auto& request : pending) {
        if (request.to == to) {
            pairs.Integer(request.from).Integer(request.refNo);
            ++count;
        }
    }
    return w.Integer(count, "CNT").Raw(pairs.Bytes()).Bytes();
}

} // namespace

// The caller must hold the store's mutex. The first call for a user creates the entry, and
// try_emplace reports that just once, so the sample data is never laid over later changes. (3,19)
// keeps one user's reference while calling this for another, so the container must not move its
// values when it grows.
ContactStore::Own& ContactStore::Of(int32_t userNo) {
    auto [it, made] = own.try_emplace(userNo);
    // Carol starts with no groups and no contacts, which gives tests an empty list to work with.
    if (made && userNo != sample::CarolNo) {
        // Nobody may be their own contact: Bob starts with Alice and Carol, Alice and any other
        // user with Bob and Carol.
        const int32_t first = userNo == sample::BobNo ? sample::AliceNo : sample::BobNo;
        it->second.groups = { { 100, "Friends" }, { 101, "Work" } };
        // Both contacts sit in groups made on the line above. The numbers 1, 2, 100 and 101 are
        // the same for each seeded user, so a lookup by number makes sense only within one user's
        // lists.
        it->second.contacts
            = { { 1, first, sampleId(first), 100, 2 }, { 2, sample::CarolNo, "carol", 101, 2 } };
    }
    return it->second;
}

// The field ids are not in ascending order; the record is written in this sequence both for the
// full list of (2,4) and for the contacts accepted in (3,19).
std::string ContactRecord(const ContactStore::Contact& contact) {
    return IdByte(1, 3) + IdInt(2, contact.no) + IdInt(9, contact.userNo) + IdStr(5, contact.userId)
        + IdInt(4, contact.groupNo) + IdByte(10, contact.state);
}

// Each responder captures a copy of the shared pointer, so the store lives as long as any of them
// does. The caller gets it too and must take the mutex before looking inside while the peer may be
// answering.
std::shared_ptr<ContactStore> InstallSampleContacts(TestPeer& peer) {
    auto store = std::make_shared<ContactStore>();

    peer.SetResponder(2, 4, [store](const Packet& request) {
        std::lock_guard lock(store->mutex);
        // Even this read can change the store: a user's first request creates their sample lists.
        const ContactStore::Own& own = store->Of(request.userNo);
        RecordWriter w;
        // Each count must match the number of records after it; the one lock held throughout keeps
        // the lists from changing in between.
        w.Word(1, "VER").Integer(static_cast<int32_t>(own.groups.size()), "GRP_CNT");
        for (const auto& group : own.groups) {
            w.Record(groupRecord(group));
        }
        w.Integer(static_cast<int32_t>(own.contacts.size()), "USR_CNT");
        for (const auto& contact : own.contacts) {
            w.Record(ContactRecord(contact));
        }
        return Script { Step::Reply(packet(2, 4, w.Bytes())) };
    });

    peer.SetResponder(3, 12, [store](const Packet& request) {
        const auto name = DecodeRequest<std::string>(
            request, 3, 12, [](FieldReader& r) { return r.shortText("NAME"); });
        if (!name) {
            return status(12, -1);
        }
        std::lock_guard lock(store->mutex);
        // One counter serves new groups, contacts and requests of all users, so it gives no number
        // twice. Names are not compared: two groups of the same name are told apart by number.
        const int32_t no = store->nextNo++;
        store->Of(request.userNo).groups.push_back({ no, *name });
        return numbered(12, no);
    });

    peer.SetResponder(3, 13, [store](const Packet& request) {
        struct Rename {
            int32_t no;
            std::string name;
        };
        const auto rename = DecodeRequest<Rename>(request, 3, 13, [](FieldReader& r) {
            const int32_t no = r.integer("NO");
            return Rename { no, r.shortText("NAME") };
        });
        if (!rename) {
            return status(13, -1);
        }
        std::lock_guard lock(store->mutex);
        auto* group = findIn(store->Of(request.userNo).groups,
            [&](const ContactStore::Group& g) { return g.no == rename->no; });
        if (!group) {
            return status(13, NoSuchItem);
        }
        group->name = rename->name;
        return status(13, 1);
    });

    peer.SetResponder(3, 14, [store](const Packet& request) {
        const auto no = DecodeRequest<int32_t>(
            request, 3, 14, [](FieldReader& r) { return r.integer("NO"); });
        if (!no) {
            return status(14, -1);
        }
        std::lock_guard lock(store->mutex);
        ContactStore::Own& own = store->Of(request.userNo);
        const auto held = std::count_if(own.contacts.begin(), own.contacts.end(),
            [&](const ContactStore::Contact& c) { return c.groupNo == *no; });
        const auto before = own.groups.size();
        // A group that still holds contacts is kept, so no contact is left pointing at a deleted
        // group. Among Alice's sample groups, deleting 100 is refused while contact 1 is in it and
        // works once that contact has moved to 101.
        if (held == 0) {
            std::erase_if(own.groups, [&](const ContactStore::Group& g) { return g.no == *no; });
        }
        // The size tells whether anything was erased. A group in use and an unknown group both get
        // NoSuchItem.
        return status(14, own.groups.size() < before ? 1 : NoSuchItem);
    });

    peer.SetResponder(3, 15, [store](const Packet& request) {
        struct Add {
            int32_t groupNo;
            int32_t userNo;
            std::string userId;
        };
        const auto add = DecodeRequest<Add>(request, 3, 15, [](FieldReader& r) {
            Add a;
            a.groupNo = r.integer("GRPNO");
            a.userNo = r.integer("REFNO");
            a.userId = r.shortText("REFID");
            r.boolean("ADMIN");
            return a;
        });
        if (!add) {
            return status(15, -1);
        }
        std::lock_guard lock(store->mutex);
        ContactStore::Own& own = store->Of(request.userNo);
        // The group is checked before the user, so a request wrong in both ways gets NoSuchItem,
        // not AlreadyThere.
        if (!findIn(
                own.groups, [&](const ContactStore::Group& g) { return g.no == add->groupNo; })) {
            return status(15, NoSuchItem);
        }
        // A contact of any state counts, so asking again while the first request is still open is
        // refused too.
        if (add->userNo == request.userNo
            || findIn(own.contacts,
                [&](const ContactStore::Contact& c) { return c.userNo == add->userNo; })) {
            return status(15, AlreadyThere);
        }
        // The contact and the pending request take a number each, and the reply carries the
        // contact's. With nextNo at 200 the contact is 200 and the request 201, and the other user
        // must quote 201 in the answer.
        const int32_t no = store->nextNo++;
        own.contacts.push_back({ no, add->userNo, add->userId, add->groupNo, 0 });
        store->pending.push_back({ store->nextNo++, request.userNo, add->userNo });
        Script script = numbered(15, no);
        // The push holds the new request alone. Older ones still waiting for that user are listed
        // by (3,18).
        script.push_back(Step::ToUser(
            add->userNo, packet(3, 15, requestList({ store->pending.back() }, add->userNo))));
        return script;
    });

    peer.SetResponder(3, 16, [store](const Packet& request) {
        const auto no = DecodeRequest<int32_t>(request, 3, 16, [](FieldReader& r) {
            const int32_t no = r.integer("BUDDYNO");
            r.integer("REFNO");
            r.boolean("AUTH");
            return no;
        });
        if (!no) {
            return status(16, -1);
        }
        std::lock_guard lock(store->mutex);
        auto& contacts = store->Of(request.userNo).contacts;
        const auto before = contacts.size();
        // Only the caller's own list changes. The other user's contact and any request in pending
        // stay as they are.
        std::erase_if(contacts, [&](const ContactStore::Contact& c) { return c.no == *no; });
        return status(16, contacts.size() < before ? 1 : NoSuchItem);
    });

    peer.SetResponder(3, 17, [store](const Packet& request) {
        struct Move {
            int32_t no;
            int32_t groupNo;
        };
        const auto move = DecodeRequest<Move>(request, 3, 17, [](FieldReader& r) {
            const int32_t no = r.integer("BUDDYNO");
            return Move { no, r.integer("NEWGRPNO") };
        });
        if (!move) {
            return status(17, -1);
        }
        std::lock_guard lock(store->mutex);
        ContactStore::Own& own = store->Of(request.userNo);
        auto* contact = findIn(
            own.contacts, [&](const ContactStore::Contact& c) { return c.no == move->no; });
        // Contact and group are both checked before the change, so a refused move leaves the
        // contact in its old group.
        if (!contact || !findIn(own.groups, [&](const ContactStore::Group& g) {
                return g.no == move->groupNo;
            })) {
            return status(17, NoSuchItem);
        }
        contact->groupNo = move->groupNo;
        return status(17, 1);
    });

    peer.SetResponder(3, 18, [store](const Packet& request) {
        std::lock_guard lock(store->mutex);
        const bool any = std::any_of(store->pending.begin(), store->pending.end(),
            [&](const ContactStore::Request& r) { return r.to == request.userNo; });
        // The list goes out as (3,15), in the same form as the push, not as (3,18). With nothing
        // waiting for this user the script is empty and holds no reply.
        return any
            ? Script { Step::Reply(packet(3, 15, requestList(store->pending, request.userNo))) }
            : Script {};
    });

    peer.SetResponder(3, 19, [store](const Packet& request) {
        struct Answer {
            bool accepted;
            int32_t refNo;
            int32_t userNo;
            std::string userId;
        };
        const auto answers = DecodeRequest<std::vector<Answer>>(request, 3, 19, [](FieldReader& r) {
            std::vector<Answer> rows;
            r.integer("GRPNO");
            const int32_t count = r.count();
            // Stops at the first failure, so a large count with few rows behind it does not keep
            // the loop going.
            for (int32_t i = 0; i < count && r.ok(); ++i) {
                const auto fields = ParseRecord(r.record());
                if (!fields) {
                    r.fail();
                    break;
                }
                FieldReader row(*fields);
                Answer a;
                a.accepted = row.boolean();
                a.refNo = row.integer();
                a.userNo = row.integer();
                a.userId = row.shortText();
                // A row must hold exactly these four fields. One that is short or has more fails
                // the outer reader as well.
                if (!row.ok() || !row.atEnd()) {
                    r.fail();
                }
                rows.push_back(a);
            }
            return rows;
        });
        if (!answers) {
            return status(19, -1);
        }
        std::lock_guard lock(store->mutex);
        ContactStore::Own& own = store->Of(request.userNo);
        Script pushes;
        RecordWriter contacts;
        int32_t count = 0;
        for (const Answer& a : *answers) {
            // All three must agree, so a user can settle only requests addressed to them, and only
            // with the right asker. An answer that matches none is skipped and not counted.
            const auto asked = std::find_if(
                store->pending.begin(), store->pending.end(), [&](const ContactStore::Request& r) {
                    return r.refNo == a.refNo && r.from == a.userNo && r.to == request.userNo;
                });
            if (asked == store->pending.end()) {
                continue;
            }
            // Erased before the decision is looked at, because a refusal settles the request too.
            // The asker then gets no push, and their contact stays in state 0.
            store->pending.erase(asked);
            if (!a.accepted) {
                continue;
            }
            auto* mine = findIn(
                own.contacts, [&](const ContactStore::Contact& c) { return c.userNo == a.userNo; });
            if (!mine) {
                // The asker was not yet among this user's contacts, so they are added under group
                // 0, which is none of the sample groups. The pointer is taken after push_back,
                // which may have moved the whole list.
                own.contacts.push_back({ store->nextNo++, a.userNo, a.userId, 0, 2 });
                mine = &own.contacts.back();
            }
            mine->state = 2;
            contacts.Record(ContactRecord(*mine));
            ++count;
            // The asker's own entry has been in state 0 since (3,15); this completes the other
            // half of the pair.
            for (auto& theirs : store->Of(a.userNo).contacts) {
                if (theirs.userNo == request.userNo) {
                    theirs.state = 2;
                }
            }
            pushes.push_back(Step::ToUser(a.userNo,
                packet(3, 19, RecordWriter().Integer(1, "CNT").Integer(request.userNo).Bytes())));
        }
        // The pushes were kept aside so that the reply comes first in the script. With one request
        // accepted and one refused, it holds CNT 1, one contact record and then a single push.
        Script script { Step::Reply(
            packet(3, 19, RecordWriter().Integer(count, "CNT").Raw(contacts.Bytes()).Bytes())) };
        script.insert(script.end(), pushes.begin(), pushes.end());
        return script;
    });

    peer.SetResponder(3, 20, [store](const Packet&) {
        std::lock_guard lock(store->mutex);
        // Counts the pending requests of all users, where (3,18) looks only at those addressed to
        // the caller.
        return Script { Step::Reply(packet(3, 20,
            RecordWriter().Integer(static_cast<int32_t>(store->pending.size()), "CNT").Bytes())) };
    });
    return store;
}

} // namespace peer
