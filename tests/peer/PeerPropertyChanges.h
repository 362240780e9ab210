#pragma once

// The peer's side of the requests that change a property group of containers: icons (8,38),
// colours (8,19), owner (8,14), coordinator (8,51), and the user's own colours (3,4). Each
// request is read field by field in the order the client must send it; the change goes to
// the containers the peer keeps.

#include "tests/peer/ProjectInfoGen.h"
#include "tests/peer/SampleHistory.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace peer {

// Where a changed container lies, as the client names it.
struct ContainerPlace {
    std::string name;
    std::string parentAddress; // names joined and ended with "\"
    std::string parentNumbers; // numbers joined and ended with "|"
};

struct IconChangeTarget {
    int32_t mainPrjNo = 0;
    int32_t prjNo = 0;
    int32_t no = 0;
    bool fieldGroup = false;
    std::optional<bool> fullContainer; // present only with CHANGED
    int32_t ownerNo = 0;
    bool ownerIsGroup = false;
    std::optional<ContainerPlace> place;
};

struct IconChangeRequest {
    std::string classId;
    int32_t status = -1;
    int32_t support = -1;
    bool isVirtual = false;
    bool i1 = false, i2 = false, i3 = false, i4 = false;
    bool changed = false;
    std::vector<IconChangeTarget> targets;
};

struct ColorChangeRequest {
    int32_t color = 0;
    int32_t bgColor = 0;
    std::vector<std::pair<int32_t, int32_t>> targets; // project, container
};

// A target of the owner or coordinator change: the numbers and the rest only when changed.
struct PersonChangeTarget {
    bool changed = false;
    int32_t mainPrjNo = 0;
    int32_t prjNo = 0;
    int32_t no = 0;
    int32_t ownerNo = 0; // coordinator change only
    bool ownerIsGroup = false; // coordinator change only
    bool fullContainer = false;
    std::optional<ContainerPlace> place;
};

struct PersonChangeRequest {
    std::string id;
    int32_t no = 0;
    bool group = false; // owner change only
    std::vector<PersonChangeTarget> targets;
};

// Nothing unless the parameters hold exactly the fields in order with their kinds.
std::optional<IconChangeRequest> DecodeIconChange(const Packet& request);
std::optional<ColorChangeRequest> DecodeColorChange(const Packet& request);
std::optional<std::pair<int32_t, int32_t>> DecodeUserColors(const Packet& request);
std::optional<PersonChangeRequest> DecodeOwnerChange(const Packet& request);
std::optional<PersonChangeRequest> DecodeCoordinatorChange(const Packet& request);

// The containers the peer keeps, each project's in the order its tree is sent; every
// responder that reads or changes them shares one store. The responders run on the peer's
// thread while a test reads from its own.
class ProjectStore {
public:
    // Replaces the container of that number, or adds it last.
    void Put(int32_t prjNo, const ContainerSpec& container);
    std::optional<ContainerSpec> Get(int32_t prjNo, int32_t no) const;
    // False, changing nothing, when the container is not kept.
    bool Update(int32_t prjNo, int32_t no, const std::function<void(ContainerSpec&)>& change);
    bool Holds(int32_t prjNo) const;
    std::vector<int32_t> Held() const;
    std::vector<ContainerSpec> Containers(int32_t prjNo) const;
    // The project's whole list under the store's lock: adds, removes, moves.
    void Change(int32_t prjNo, const std::function<void(std::vector<ContainerSpec>&)>& change);
    // The highest container number in the projects pick accepts (0 for none); also from
    // inside a change.
    int32_t HighestNo(const std::function<bool(int32_t prjNo)>& pick) const;
    // The permission entries of the project's containers, grouped by container.
    std::vector<EntrySpec> Entries(int32_t prjNo) const;
    void SetEntries(int32_t prjNo, std::vector<EntrySpec> entries);
    // The user's own colours as last stored, font then background.
    std::optional<std::pair<int32_t, int32_t>> UserColors(int32_t userNo) const;
    void SetUserColors(int32_t userNo, int32_t font, int32_t background);

private:
    mutable std::recursive_mutex mutex_;
    std::map<int32_t, std::vector<ContainerSpec>> projects_;
    std::map<int32_t, std::pair<int32_t, int32_t>> userColors_;
    std::map<int32_t, std::vector<EntrySpec>> entries_;
};

// Answers the five requests with status 1 ("NOW" for the icons) and applies them to the
// store; a request it cannot read gets status -1 and changes nothing. now gives the 14
// digits of the change time. With a history book, an owner given to an Apollo container is
// noted in its history. A changed icon is one log more on its container, as the client
// counts it: with Apollo's log store, that log is written there.
void InstallPropertyChanges(TestPeer& peer, std::shared_ptr<ProjectStore> store,
    std::function<std::string()> now = NowDigits, std::shared_ptr<HistoryBook> history = {},
    std::shared_ptr<LogStore> logs = {});

} // namespace peer
