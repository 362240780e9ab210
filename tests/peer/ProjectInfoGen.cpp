/*
 * Turns container and permission values into the byte records of an opened project, and makes up
 * whole projects from a shape and a seed. GenerateProject fills a ProjectInfo, whose Bytes()
 * writes the project, its entries and its containers. Container fields carry no names, so the
 * order of the writer calls is the format itself: a field moved or left out shifts the meaning of
 * those after it.
 */
#include "tests/peer/ProjectInfoGen.h"

#include "tests/peer/PeerCodec.h"

#include <algorithm>
#include <random>

namespace peer {

namespace {

// A date field (type 13): its text, 8 digits or empty (no date).
RecordWriter& Date(RecordWriter& w, const std::string& digits) {
    // The length takes a single byte. "20240131" gives 0D 08 and the eight digits; no date gives
    // 0D 00, and the braces keep that zero byte in the string.
    return w.Raw(std::string { '\x0D', static_cast<char>(digits.size()) } + digits);
}

// Read own logs, inherit to sub-containers: "IR" and "IP" set.
constexpr const char* ReadAndInherit = "000000000000000000100010";

} // namespace

std::string ContainerRecord(const ContainerSpec& c) {
    // Four fields follow the 29 of the base, which is spliced in as raw bytes so that all 33 stand
    // in one flat run.
    return RecordWriter()
        .Raw(ContainerBaseRecord(c))
        .Integer(c.parentNo)
        .Bool(c.statusIconMode)
        .Byte(c.supportiveIcon)
        .Bool(c.miniTreeRoot)
        .Bytes();
}

std::string ContainerBaseRecord(const ContainerSpec& c) {
    RecordWriter w;
    w.Integer(c.no)
        .Short(c.name)
        .Integer(c.ownerNo)
        .Short(c.ownerId)
        .Bool(c.ownerIsGroup)
        .Integer(c.coordinatorNo)
        .Short(c.coordinatorId)
        .Bool(false); // copy owner to child
    // Date is a free function that appends to the writer it is given, so the chain of calls pauses
    // here and goes on with the same w.
    Date(w, c.startDate);
    Date(w, c.endDate);
    w.Bool(c.useWorkingDays).Word(c.workingDays).Bool(c.useActual);
    Date(w, c.actualEndDate);
    w.Word(c.actualDays)
        .Integer(c.fontColor)
        .Integer(c.bgColor)
        .DateTime(c.lastLogDate)
        .Integer(c.logCount)
        .Bool(c.read)
        .Byte(c.dateKind)
        .Short(c.classId)
        .Long(c.classData)
        .Byte(c.status)
        .Integer(c.order)
        .Bool(false) // show number
        .Byte(0) // date display
        .Integer(c.logExpirationDays)
        .Bool(c.isVirtual);
    return w.Bytes();
}

std::string ProjectInfo::Bytes() const {
    RecordWriter users;
    // With 3 entries and usersCount set to 1000, the record says 1000 and still holds 3.
    users.Integer(usersCount.value_or(static_cast<int32_t>(entries.size())), "CNT");
    for (const EntrySpec& e : entries) {
        users.Integer(e.containerNo).Integer(e.memberNo).Byte(e.entryType).Short(e.rights);
    }
    RecordWriter tasksRecord;
    tasksRecord.Integer(tasksCount.value_or(static_cast<int32_t>(tasks.size())), "CNT");
    for (const ContainerSpec& t : tasks) {
        tasksRecord.Raw(ContainerRecord(t));
    }
    RecordWriter info;
    info.Record(ContainerRecord(project), "PrjInfo")
        .Record(users.Bytes(), "USERS")
        .Record(tasksRecord.Bytes(), "TASKS");
    return info.Bytes();
}

ProjectInfo GenerateProject(const ProjectShape& shape) {
    // Values come from the raw generator and %, not from a library distribution, so a seed gives
    // the same project with any standard library. Adding, dropping or moving a draw changes the
    // values of the containers after it.
    std::mt19937 random(shape.seed);
    ProjectInfo info;
    info.project.name = "Project";
    info.project.miniTreeRoot = shape.projectIsRoot;
    // The first level hangs below number 0, which is also the number the project's own record
    // keeps by default.
    std::vector<int32_t> level { 0 };
    int32_t next = shape.firstNo;
    const int32_t last = shape.firstNo - 1 + shape.maxContainers;
    // Depth 3 and fanOut 3 give 3 + 9 + 27 = 39 containers. Once maxContainers is reached nothing
    // is added below, and the empty level ends the loop early.
    for (int depth = 0; depth < shape.depth && !level.empty(); ++depth) {
        std::vector<int32_t> below;
        for (int32_t parent : level) {
            for (int i = 0; i < shape.fanOut && next <= last; ++i) {
                ContainerSpec c;
                c.no = next++;
                c.parentNo = parent;
                c.name = "Container " + std::to_string(c.no);
                c.ownerNo = static_cast<int32_t>(random() % 4);
                c.ownerId = c.ownerNo > 0 ? "user" + std::to_string(c.ownerNo) : "unassigned";
                c.order = static_cast<int32_t>(random() % 1000);
                c.status = static_cast<uint8_t>(random() % 28);
                c.supportiveIcon = static_cast<uint8_t>(random() % 27);
                c.logCount = static_cast<int32_t>(random() % 50);
                c.read = random() % 2 == 0;
                c.isVirtual = random() % 10 == 0;
                c.logExpirationDays = random() % 8 == 0 ? 30 : 0;
                // Only Mixed draws a number here, so the same seed gives other values in that
                // mode.
                c.statusIconMode = shape.iconModes == IconModes::Status
                    || (shape.iconModes == IconModes::Mixed && random() % 2 == 0);
                if (!shape.classes.empty()) {
                    // The container number picks the class: with two classes, container 1 gets the
                    // second and container 2 the first.
                    c.classId
                        = shape.classes[static_cast<std::size_t>(c.no) % shape.classes.size()];
                }
                c.miniTreeRoot = shape.rootFlagEvery > 0 && c.no % shape.rootFlagEvery == 0;
                if (shape.entriesEvery > 0 && c.no % shape.entriesEvery == 0) {
                    info.entries.push_back({ c.no, shape.memberNo, 1, ReadAndInherit });
                }
                below.push_back(c.no);
                info.tasks.push_back(std::move(c));
            }
        }
        level = std::move(below);
    }
    // Entries arrive grouped by container, in container order.
    std::stable_sort(info.entries.begin(), info.entries.end(),
        [](const EntrySpec& a, const EntrySpec& b) { return a.containerNo < b.containerNo; });
    return info;
}

} // namespace peer
