#pragma once

// Project-information records as a project server sends them when a project opens: the
// project's own container record, its permission entries and its containers, each written
// with the peer's own encoder. Tests, fuzz seeds and the sample projects build them here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace peer {

// The fields of one container record that the task tree uses; the rest take plain values.
struct ContainerSpec {
    int32_t no = 0;
    int32_t parentNo = 0;
    std::string name;
    int32_t ownerNo = 0;
    std::string ownerId = "unassigned";
    bool ownerIsGroup = false;
    int32_t coordinatorNo = 0;
    std::string coordinatorId = "unassigned";
    int32_t fontColor = 0;
    int32_t bgColor = 0xFFFFFF;
    std::string lastLogDate; // 14 digits YYYYMMDDhhnnss, empty for none
    int32_t logCount = 0;
    bool read = false;
    std::string classId;
    std::string classData;
    uint8_t status = 0;
    int32_t order = 0;
    int32_t logExpirationDays = 0;
    bool isVirtual = false;
    bool statusIconMode = true;
    uint8_t supportiveIcon = 0;
    bool miniTreeRoot = false;
    // Gantt values; dates as 8 digits YYYYMMDD, empty for none.
    std::string startDate;
    std::string endDate;
    bool useWorkingDays = true;
    uint16_t workingDays = 1;
    bool useActual = false;
    std::string actualEndDate;
    uint16_t actualDays = 0;
    uint8_t dateKind = 1;
};

// One permission entry: container, member, entry type, rights string.
struct EntrySpec {
    int32_t containerNo = 0;
    int32_t memberNo = 0;
    uint8_t entryType = 1;
    std::string rights;
};

// The 33 untagged fields of a container record, in stream order.
std::string ContainerRecord(const ContainerSpec& c);
// Its first 29, which every kind of container record starts with.
std::string ContainerBaseRecord(const ContainerSpec& c);

// A project-information record: "PrjInfo", "USERS" and "TASKS". A count given overrides the
// number of entries or containers actually written, to model a forged count.
struct ProjectInfo {
    ContainerSpec project;
    std::vector<EntrySpec> entries;
    std::vector<ContainerSpec> tasks;
    std::optional<int32_t> usersCount;
    std::optional<int32_t> tasksCount;

    std::string Bytes() const;
};

enum class IconModes { Status, Supportive, Mixed };

// The shape of a generated project: containers level by level (each parent's children back
// to back), fanOut children per container down to depth levels, at most maxContainers.
struct ProjectShape {
    int depth = 3;
    int fanOut = 3;
    int maxContainers = 1000000;
    // Entries per container for the member, with a right that the member inherits below.
    int entriesEvery = 1; // every n-th container carries an entry (0: none)
    int32_t memberNo = 2;
    int rootFlagEvery = 0; // every n-th container is a mini-tree root (0: none)
    IconModes iconModes = IconModes::Status;
    std::vector<std::string> classes; // class ids given in turn (empty: none)
    bool projectIsRoot = true;
    // The number of the first container; those after it count up.
    int32_t firstNo = 1;
    uint32_t seed = 1;
};

ProjectInfo GenerateProject(const ProjectShape& shape);

} // namespace peer
