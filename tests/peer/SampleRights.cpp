/*
 * Works out what a user may do on a container and turns the answer into yes or no for each kind of
 * change. EffectiveRights gathers the entries on the container and its ancestors, keeps the
 * strongest kind and combines those into one rights string. The May functions test single
 * characters of such a string through Grants and know nothing of users or containers. ApolloRights
 * ties the two to a store, reading it anew on each call so that a changed entry counts at once.
 */
#include "tests/peer/SampleRights.h"

#include "tests/peer/PeerPropertyChanges.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"

#include <algorithm>
#include <map>
#include <optional>

namespace peer {

namespace {

constexpr const char* NoRights = "000000000000000000000000";
// Its length sets how many characters EffectiveRights combines, so it must match NoRights.
constexpr const char* AllRights = "111111111111111111111111";

// Lower wins; nothing for an entry type that never applies.
std::optional<int> PriorityOf(uint8_t type) {
    // An entry for the user himself (1) beats one for the owner (4), and both beat those for
    // groups (2, 3). Types 5 and 6 apply to everybody, 5 ahead of all others and 6 between owner
    // and groups.
    switch (type) {
    case 5:
        return 0;
    case 1:
        return 1;
    case 4:
        return 2;
    case 6:
        return 3;
    case 2:
        return 4;
    case 3:
        return 5;
    default:
        return std::nullopt;
    }
}

// The owner is the container being asked about, even when the entry sits on an ancestor. It is
// null for an unknown container, and then an owner entry (4) does not apply.
bool AppliesTo(const EntrySpec& e, const ContainerSpec* owner, int32_t userNo,
    const std::set<int32_t>& groups) {
    switch (e.entryType) {
    case 1:
        return e.memberNo == userNo;
    case 2:
    case 3:
        return groups.count(e.memberNo) != 0;
    case 4:
        return owner
            && (owner->ownerIsGroup ? groups.count(owner->ownerNo) != 0 : owner->ownerNo == userNo);
    case 5:
    case 6:
        return true;
    default:
        return false;
    }
}

} // namespace

bool Grants(const std::string& rights, TaskRight right) {
    // TC, value 0, is at index 11 and GR, value 12, at index 23, the last of 24. A shorter string
    // grants nothing beyond its end.
    const size_t at = static_cast<size_t>(right) + 11;
    return at < rights.size() && rights[at] == '1';
}

std::string EffectiveRights(const std::vector<ContainerSpec>& tasks,
    const std::vector<EntrySpec>& entries, int32_t userNo, const std::set<int32_t>& groups,
    int32_t taskNo) {
    std::map<int32_t, const ContainerSpec*> byNo;
    for (const ContainerSpec& c : tasks) {
        byNo[c.no] = &c;
    }
    const auto it = byNo.find(taskNo);
    const ContainerSpec* self = it == byNo.end() ? nullptr : it->second;
    // The container and its ancestors up to the project's root (number 0).
    std::vector<int32_t> chain { taskNo };
    // For container 5 under 2 under the root the chain becomes 5, 2, 0. The size limit ends the
    // walk if the parents form a circle; an unknown parent ends it too, and the root is then added
    // below.
    for (const ContainerSpec* c = self; c && c->no != 0 && chain.size() <= byNo.size();) {
        chain.push_back(c->parentNo);
        const auto parent = byNo.find(c->parentNo);
        c = parent == byNo.end() ? nullptr : parent->second;
    }
    if (chain.back() != 0) {
        chain.push_back(0);
    }
    std::vector<const EntrySpec*> candidates;
    for (const EntrySpec& e : entries) {
        const auto place = std::find(chain.begin(), chain.end(), e.containerNo);
        // An entry on the container itself counts without IP; one from above needs it. How far
        // above does not matter, only the kind of entry does.
        const bool own = place == chain.begin();
        if (place == chain.end() || !PriorityOf(e.entryType)
            || (!own && !Grants(e.rights, TaskRight::IP)) || !AppliesTo(e, self, userNo, groups)) {
            continue;
        }
        candidates.push_back(&e);
    }
    if (candidates.empty()) {
        return NoRights;
    }
    const auto best = *std::min_element(
        candidates.begin(), candidates.end(), [](const EntrySpec* a, const EntrySpec* b) {
            return *PriorityOf(a->entryType) < *PriorityOf(b->entryType);
        });
    // Starts with everything and lets each entry of the best kind take away: if one group entry
    // grants TC and IR and another IR alone, IR is left. Weaker kinds are not consulted, even for
    // rights the best kind lacks.
    std::string rights = AllRights;
    for (const EntrySpec* e : candidates) {
        if (*PriorityOf(e->entryType) != *PriorityOf(best->entryType)) {
            continue;
        }
        for (size_t i = 0; i < rights.size(); ++i) {
            rights[i] = i < e->rights.size() && e->rights[i] == '1' && rights[i] == '1' ? '1' : '0';
        }
    }
    return rights;
}

// The returned function shares ownership of the store, so it may outlive the caller's pointer.
RightsOf ApolloRights(std::shared_ptr<const ProjectStore> store) {
    return [store](int32_t userNo, int32_t taskNo) {
        if (userNo == sample::AliceNo) {
            return std::string(AllRights);
        }
        return EffectiveRights(store->Containers(sample::ApolloPrjNo),
            store->Entries(sample::ApolloPrjNo), userNo, SampleUserGroups(userNo), taskNo);
    };
}

bool MayWriteLog(const std::string& rights, bool manifest) {
    return Grants(rights, manifest ? TaskRight::MC : TaskRight::IA);
}

// Being the author helps with ordinary logs only; a manifest takes MC whoever wrote it.
bool MayChangeLog(const std::string& rights, bool manifest, bool own) {
    return manifest ? Grants(rights, TaskRight::MC)
                    : Grants(rights, TaskRight::IM) || (own && Grants(rights, TaskRight::IA));
}

bool MayDeleteLog(const std::string& rights, bool manifest, bool own) {
    return manifest ? Grants(rights, TaskRight::MC)
                    : Grants(rights, TaskRight::IM) || (own && Grants(rights, TaskRight::ID));
}

bool MayReadLog(const std::string& rights, bool manifest, bool own) {
    return manifest ? Grants(rights, TaskRight::MR) : Grants(rights, TaskRight::IR) || own;
}

bool MayCreateContainer(const std::string& parentRights) {
    return Grants(parentRights, TaskRight::TC) && Grants(parentRights, TaskRight::IP);
}

bool MayChangeContainer(const std::string& rights, bool own) {
    return Grants(rights, TaskRight::TM) || (own && Grants(rights, TaskRight::TC));
}

// With TC alone a user may change his own container but not delete it, which takes TD; TM covers
// both, on anyone's.
bool MayDeleteContainer(const std::string& rights, bool own) {
    return Grants(rights, TaskRight::TM) || (own && Grants(rights, TaskRight::TD));
}

} // namespace peer
