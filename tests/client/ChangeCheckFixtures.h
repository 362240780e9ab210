#pragma once

// Answers to the change check, written field by field from the record layouts.
#include "tests/client/ConfigRecordBytes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace changecheck {

using namespace recbytes;

inline std::string LStr(std::string_view text, std::string_view name = {}) {
    return Header(8, name) + Le32(static_cast<int64_t>(text.size())) + std::string(text);
}
// From its 14 digits YYYYMMDDhhnnss; a date (type 13) from its 8 digits or none.
inline std::string DateTime(std::string_view digits, std::string_view name = {}) {
    return Header(12, name) + char(digits.size()) + std::string(digits);
}
inline std::string Date(std::string_view digits) {
    return Header(13, {}) + char(digits.size()) + std::string(digits);
}

struct Change {
    int32_t prjNo = 1;
    int32_t taskNo = 0;
    std::string name;
    std::string noPath; // "0|3|"
    std::string time; // YYYYMMDDhhnnss
    int32_t ownerNo = 0;
    bool ownerIsGroup = false;
};

inline std::string ChangeBytes(const Change& c) {
    return Int(c.prjNo) + Int(c.taskNo) + Str(c.name) + LStr("Apollo\\" + c.name + "\\")
        + LStr(c.noPath) + DateTime(c.time) + Int(c.ownerNo) + Bool(c.ownerIsGroup);
}

struct Link {
    int32_t linkNo = 0;
    int32_t groupNo = 0;
    int32_t prjNo = 1;
    int32_t taskNo = 0;
    uint8_t kind = 1;
    std::string name;
    bool notice = false;
    bool noticeSub = false;
    std::vector<Change> changes; // written only for a watched container link
    int64_t changeCount = -1; // the count written, -1 the number of changes
};

inline std::string LinkBytes(const Link& l) {
    std::string bytes = Sub(Int(l.linkNo) + Int(l.groupNo) + Int(1) + Int(l.prjNo) + Int(l.taskNo)
        + Byte(l.kind) + LStr(l.name) + LStr("Apollo\\" + l.name + "\\")
        + LStr("0|" + std::to_string(l.taskNo) + "|") + Bool(l.notice) + Bool(l.noticeSub)
        + Int(0));
    if (l.kind == 1 && l.notice) {
        std::string changes = Int(
            l.changeCount >= 0 ? l.changeCount : static_cast<int64_t>(l.changes.size()), "CHG_CNT");
        for (const Change& c : l.changes) {
            changes += ChangeBytes(c);
        }
        bytes += Sub(changes);
    }
    return bytes;
}

struct Group {
    int32_t no;
    std::string name;
};

inline std::string SetBytes(const std::vector<Group>& groups, const std::vector<Link>& links) {
    std::string bytes = Int(static_cast<int64_t>(groups.size()), "GRP_CNT");
    for (const Group& g : groups) {
        bytes += Int(g.no) + Str(g.name);
    }
    bytes += Int(static_cast<int64_t>(links.size()), "FAV_CNT");
    for (const Link& l : links) {
        bytes += LinkBytes(l);
    }
    return bytes;
}

struct Entry {
    int32_t containerNo;
    int32_t memberNo;
    uint8_t type;
    std::string rights;
};

// "IR" (read other users' logs) and "IP" (inherit) set.
inline const std::string ReadRights = "000000000000000000100010";

inline std::string PermitBytes(int32_t prjNo, const std::vector<Entry>& entries) {
    std::string project
        = Int(prjNo, "PRJNO") + Int(static_cast<int64_t>(entries.size()), "USER_CNT");
    for (const Entry& e : entries) {
        project += Int(e.containerNo) + Int(e.memberNo) + Byte(e.type) + Str(e.rights);
    }
    return Int(1, "PRJ_CNT") + Sub(project);
}

struct Container {
    int32_t prjNo = 1;
    int32_t no = 0;
    std::string name;
    int32_t order = 0;
    bool read = false;
    std::string lastChange = "20261214090000";
    std::string classId;
    int32_t logExpirationDays = 0;
    uint8_t status = 0;
};

// A container of the coordination view: the 29 fields of a container, its project and the
// numbers of its ancestors.
inline std::string ContainerBytes(const Container& c) {
    return Int(c.no) + Str(c.name) + Int(7) + Str("alice") + Bool(false) + Int(7) + Str("alice")
        + Bool(false) + Date("") + Date("") + Bool(true) + Word(1) + Bool(false) + Date("")
        + Word(0) + Int(0) + Int(0xFFFFFF) + DateTime(c.lastChange) + Int(3) + Bool(c.read)
        + Byte(1) + Str(c.classId) + LStr("") + Byte(c.status) + Int(0) + Bool(false) + Byte(0)
        + Int(c.logExpirationDays) + Bool(false) + Int(c.prjNo) + LStr("0|");
}

inline std::string MyTasksBytes(const std::vector<Container>& containers) {
    std::string tasks = Int(static_cast<int64_t>(containers.size()), "CNT");
    std::string order = tasks;
    for (const Container& c : containers) {
        tasks += ContainerBytes(c);
        order += Int(c.prjNo) + Int(c.no) + Int(c.order);
    }
    return Sub(tasks, "MY_TASKS") + Sub(order, "MY_ORDER");
}

struct Push {
    bool res = false;
    std::string now = "20261215100000";
    std::string permit; // the "PERMIT" body, none when empty
    std::string pub = SetBytes({}, {});
    std::string my = SetBytes({}, {});
    std::vector<Container> myTasks;
};

inline std::string PushBytes(const Push& p) {
    return Bool(p.res, "RES") + DateTime(p.now, "NOW")
        + (p.permit.empty() ? "" : Sub(p.permit, "PERMIT")) + Sub(p.pub, "PUB") + Sub(p.my, "MY")
        + MyTasksBytes(p.myTasks);
}

} // namespace changecheck
