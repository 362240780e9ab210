/*
 * Reads the server's answer to a favourites change check into plain data and sorts the container
 * list it holds. ReadChangeCheckReply reads the permission entries first, because SetReader then
 * tests each change against those trees while it reads the public and the own set. Records are
 * nested and partly untagged, so entries must be taken in the order in which they were written. A
 * list that ends before its count is kept as far as it goes and noted in the reply's Faults.
 */
#include "client/favourites/srcChangeCheckReply.h"

#include "foundation/Unit_Utils.h"

#include <algorithm>
#include <tuple>

namespace {

// A sub-record of the reply, read by name or as the next untagged field.
struct SubRecord {
    plat::MemoryStream stream;
    // Built over stream, so stream must stay declared before it.
    TStreamData record { stream };
};

// Reads up to count entries and notes a count that the record could not hold.
template <class Read, class Keep>
void ReadCounted(TStreamData& record, const char* what, int32_t count, TChangeCheckReply& reply,
    Read read, Keep keep) {
    // Counts the entries read, not those stored: keep may filter one out without this looking like
    // damage. A count of 5 in a record that ends after 3 entries gives "holds 3 of 5"; a zero or
    // negative count gives no fault.
    int32_t kept = 0;
    ReadCountedEntries(record, count, read, [&](auto entry) {
        ++kept;
        keep(std::move(entry));
    });
    if (kept < count) {
        reply.Faults.push_back(
            std::string(what) + " holds " + std::to_string(kept) + " of " + std::to_string(count));
    }
}

// Builds one permission tree for each project in "PERMIT". Entries that do not concern the
// signed-in user or his groups are read, to move past them, but not stored.
void ReadPermits(TStreamData& params, const TLoginIdentity& login, TPermitTreeList& permits,
    TChangeCheckReply& reply) {
    SubRecord permit;
    params.ReadStreamByName(permit.stream, "PERMIT");
    ReadCounted(
        permit.record, "PRJ_CNT", permit.record.ReadIntegerByName("PRJ_CNT"), reply,
        [&permit] {
            // Held by pointer, so the stream and the record built over it stay at one address
            // while the project passes from the reading to the keeping step.
            auto project = std::make_unique<SubRecord>();
            permit.record.ReadStream(project->stream);
            return project;
        },
        [&](std::unique_ptr<SubRecord> project) {
            TStreamData& record = project->record;
            TTaskPermitTree* tree = permits.GetProjectTree(record.ReadIntegerByName("PRJNO"));
            ReadCounted(
                record, "USER_CNT", record.ReadIntegerByName("USER_CNT"), reply,
                [&record] {
                    auto entry = std::make_unique<TPrjUser>();
                    entry->ReadFromStream(record);
                    return entry;
                },
                [&](std::unique_ptr<TPrjUser> entry) {
                    if (IsEntryForLoginUser(*entry, login)) {
                        tree->Entries().Add(std::move(entry));
                    }
                });
            // The index is built once per project, after its last entry has been added.
            tree->Entries().BuildIndex();
        });
}

class SetReader {
public:
    SetReader(const TLoginIdentity& login, TPermitTreeList& permits, TChangeCheckReply& reply)
        : login_(login)
        , permits_(permits)
        , calculator_(login)
        , reply_(reply) { }

    // Reads one set: the groups, then the links, each link that is watched for changes followed by
    // its own change record. The name picks the sub-record, and isPublic is stamped on each group
    // and link.
    void Read(TStreamData& params, const char* name, bool isPublic, TFavouriteSetData& set) {
        SubRecord sub;
        params.ReadStreamByName(sub.stream, name);
        TStreamData& record = sub.record;
        const int32_t groupCount = record.ReadIntegerByName("GRP_CNT");
        // Leaves HasRoot false and skips the links as well. The own set goes on even with no
        // groups, as its links may stand without one.
        if (isPublic && groupCount <= 0) {
            return;
        }
        set.HasRoot = true;
        ReadCounted(
            record, "GRP_CNT", groupCount, reply_,
            [&record] {
                auto group = std::make_unique<TFavouriteGroup>();
                ReadFavouriteGroup(*group, record);
                return group;
            },
            [&](std::unique_ptr<TFavouriteGroup> group) {
                group->Public = isPublic;
                set.Groups.push_back(std::move(group));
            });
        ReadCounted(
            record, "FAV_CNT", record.ReadIntegerByName("FAV_CNT"), reply_,
            [&record] {
                SubRecord link;
                record.ReadStream(link.stream);
                auto entry = std::make_unique<TFavouriteLink>();
                entry->ReadFromStream(link.record);
                return entry;
            },
            [&](std::unique_ptr<TFavouriteLink> link) {
                link->Public = isPublic;
                TFavouriteLinkEntry entry { std::move(link), {} };
                // The same condition decides whether a change record follows the link in the
                // stream. Reading one for any other link would swallow the next link's data.
                if (entry.Link->Kind == fkContainer && entry.Link->NoticeChanges) {
                    // Must happen here, before the next link is read, because the change record is
                    // the next untagged field of the same record.
                    readChanges(record, entry);
                }
                set.Links.push_back(std::move(entry));
            });
    }

private:
    void readChanges(TStreamData& record, TFavouriteLinkEntry& entry) {
        SubRecord sub;
        record.ReadStream(sub.stream);
        TStreamData& changes = sub.record;
        // A null tree stands for "no filter" and is used for an administrator, for whom no
        // permission entries were read.
        TTaskPermitTree* tree
            = login_.IsAdmin ? nullptr : permits_.GetProjectTree(entry.Link->PrjNo);
        ReadCounted(
            changes, "CHG_CNT", changes.ReadIntegerByName("CHG_CNT"), reply_,
            [&changes] {
                auto change = std::make_unique<TTaskChangeLogData>();
                ReadChangeEntry(*change, changes);
                return change;
            },
            [&](std::unique_ptr<TTaskChangeLogData> change) {
                if (mayRead(tree, *change)) {
                    entry.Changes.push_back(std::move(change));
                }
            });
    }

    // Places the change's container in the project's tree by its path and owner, then asks whether
    // the user may read that node. A path that yields no node counts as not readable.
    bool mayRead(TTaskPermitTree* tree, const TTaskChangeLogData& change) {
        if (tree == nullptr) {
            return true;
        }
        TTaskPermitNode* node
            = tree->AddPath(permits_.SplitPath(change.NoPath), change.OwnerNo, change.OwnerIsGroup);
        return node != nullptr && tree->CanRead(*node, calculator_);
    }

    // Only references are held, so the login, the trees and the reply must outlive the reader;
    // ReadChangeCheckReply keeps them in scope.
    const TLoginIdentity& login_;
    TPermitTreeList& permits_;
    TCalcPermission calculator_;
    TChangeCheckReply& reply_;
};

// Reads the containers, then lays the separate order list over them. The order needs the
// containers in place, since each value is matched to one by project and container number.
void ReadMyContainers(TStreamData& params, TChangeCheckReply& reply) {
    SubRecord tasks;
    params.ReadStreamByName(tasks.stream, "MY_TASKS");
    ReadCounted(
        tasks.record, "MY_TASKS", tasks.record.ReadIntegerByName("CNT"), reply,
        [&tasks] {
            auto task = std::make_unique<TTeamTask>();
            task->ReadFromStream(tasks.record);
            return task;
        },
        [&](std::unique_ptr<TTeamTask> task) { reply.MyTasks.push_back(std::move(task)); });

    SubRecord order;
    params.ReadStreamByName(order.stream, "MY_ORDER");
    TStreamData& record = order.record;
    ReadCounted(
        record, "MY_ORDER", record.ReadIntegerByName("CNT"), reply,
        [&record] {
            // Three integers in a fixed sequence: project, container, order value.
            const int32_t prjNo = record.ReadInteger();
            const int32_t taskNo = record.ReadInteger();
            return std::tuple { prjNo, taskNo, record.ReadInteger() };
        },
        [&](std::tuple<int32_t, int32_t, int32_t> triple) {
            const int32_t prjNo = std::get<0>(triple);
            const int32_t taskNo = std::get<1>(triple);
            const int32_t value = std::get<2>(triple);
            const auto found = std::find_if(reply.MyTasks.begin(), reply.MyTasks.end(),
                [&](const auto& task) { return task->PrjNo == prjNo && task->No == taskNo; });
            // An order value for a container that is not in the list is ignored, and a container
            // without a value keeps the Order it was read with.
            if (found != reply.MyTasks.end()) {
                (*found)->Order = value;
            }
        });
}

} // namespace

void ReadChangeCheckReply(
    TStreamData& params, const TLoginIdentity& login, TChangeCheckReply& reply) {
    reply.Res = params.ReadBoolByName("RES");
    reply.Now = params.ReadDateTimeByName("NOW");
    TPermitTreeList permits;
    // Must come before the sets: SetReader checks changes against these trees while it reads.
    if (!login.IsAdmin) {
        ReadPermits(params, login, permits, reply);
    }
    SetReader sets(login, permits, reply);
    sets.Read(params, "PUB", true, reply.Public);
    sets.Read(params, "MY", false, reply.Own);
    ReadMyContainers(params, reply);
}

void SortMyContainers(std::vector<std::unique_ptr<TTeamTask>>& tasks) {
    std::stable_sort(tasks.begin(), tasks.end(), [](const auto& a, const auto& b) {
        if (a->Order != b->Order) {
            // The orders differ here, so at most one is 0, and that one goes last. Orders 3, 0, 1
            // become 1, 3, 0.
            if (a->Order == 0 || b->Order == 0) {
                return b->Order == 0;
            }
            return a->Order < b->Order;
        }
        return CompareNatural(a->Name, b->Name) < 0;
    });
}
