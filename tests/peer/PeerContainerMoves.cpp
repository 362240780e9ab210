#include "tests/peer/PeerContainerMoves.h"

#include "tests/peer/PeerFieldReader.h"

namespace peer {

namespace {

// The fields of ContainerRecord, read back; copyOwner gets the flag ContainerSpec has no field for.
ContainerSpec readContainer(FieldReader& r, bool& copyOwner) {
    ContainerSpec c;
    c.no = r.integer();
    c.name = r.shortText();
    c.ownerNo = r.integer();
    c.ownerId = r.shortText();
    c.ownerIsGroup = r.boolean();
    c.coordinatorNo = r.integer();
    c.coordinatorId = r.shortText();
    copyOwner = r.boolean();
    // A date's value starts with its length.
    const auto digits = [&r] {
        const std::string value = r.date();
        return value.empty() ? value : value.substr(1);
    };
    c.startDate = digits();
    c.endDate = digits();
    c.useWorkingDays = r.boolean();
    c.workingDays = r.word();
    c.useActual = r.boolean();
    c.actualEndDate = digits();
    c.actualDays = r.word();
    c.fontColor = r.integer();
    c.bgColor = r.integer();
    r.date(); // last change
    c.logCount = r.integer();
    c.read = r.boolean();
    c.dateKind = r.byte();
    c.classId = r.shortText();
    c.classData = r.longText();
    c.status = r.byte();
    c.order = r.integer();
    r.boolean(); // show number
    r.byte(); // date display
    c.logExpirationDays = r.integer();
    c.isVirtual = r.boolean();
    c.parentNo = r.integer();
    c.statusIconMode = r.boolean();
    c.supportiveIcon = r.byte();
    c.miniTreeRoot = r.boolean();
    return c;
}

// A sub-record holding one container record and nothing else.
ContainerSpec readInfo(FieldReader& r, bool& copyOwner) {
    const std::string info = r.record("INFO");
    ContainerSpec c;
    if (!r.ok()) {
        return c;
    }
    const auto fields = ParseRecord(info);
    if (!fields) {
        r.fail();
        return c;
    }
    FieldReader inner(*fields);
    c = readContainer(inner, copyOwner);
    if (!inner.ok() || !inner.atEnd()) {
        r.fail();
    }
    return c;
}

} // namespace

std::optional<ModifyContainersRequest> DecodeModifyContainers(const Packet& request) {
    return DecodeRequest<ModifyContainersRequest>(request, 8, 31, [](FieldReader& r) {
        ModifyContainersRequest q;
        for (int bit = 0; bit < 18; ++bit) {
            if (r.boolean()) {
                q.bits |= 1u << bit;
            }
        }
        q.record = readInfo(r, q.copyOwner);
        const int32_t n = r.count();
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            ModifyTarget t;
            t.prjNo = r.integer();
            t.mainPrjNo = r.integer();
            t.no = r.integer();
            t.ownerNo = r.integer();
            t.ownerIsGroup = r.boolean();
            t.fieldGroup = r.boolean();
            t.name = r.boolean();
            t.activeState = r.boolean();
            t.owner = r.boolean();
            if (t.name) {
                t.presentName = r.shortText();
            }
            q.targets.push_back(t);
        }
        return q;
    });
}

std::optional<AddProjectRequest> DecodeAddProject(const Packet& request) {
    return DecodeRequest<AddProjectRequest>(request, 8, 3, [](FieldReader& r) {
        AddProjectRequest q;
        bool copyOwner = false;
        q.parentPrjNo = r.integer("PNO");
        q.record = readInfo(r, copyOwner);
        return q;
    });
}

std::optional<ContainerSpec> DecodeContainerRecord(const std::string& bytes) {
    const auto fields = ParseRecord(bytes);
    if (!fields) {
        return std::nullopt;
    }
    FieldReader r(*fields);
    bool copyOwner = false;
    ContainerSpec c = readContainer(r, copyOwner);
    if (!r.ok() || !r.atEnd()) {
        return std::nullopt;
    }
    return c;
}

std::optional<AddContainerRequest> DecodeAddContainer(const Packet& request) {
    return DecodeRequest<AddContainerRequest>(request, 8, 4, [](FieldReader& r) {
        AddContainerRequest q;
        q.position = r.word("TASKPOS");
        q.prjNo = r.integer("PRJNO");
        q.mainPrjNo = r.integer("PARENT");
        q.container = readInfo(r, q.copyOwner);
        q.prjView = r.boolean("PRJ_VIEW");
        if (q.prjView) {
            q.address = r.longText("ADDR");
            q.numberPath = r.longText("ADDR_NO");
        }
        return q;
    });
}

std::optional<MoveContainersRequest> DecodeMoveContainers(const Packet& request) {
    return DecodeRequest<MoveContainersRequest>(request, 8, 16, [](FieldReader& r) {
        MoveContainersRequest q;
        q.srcPrjNo = r.integer("SRC_PRJ");
        q.targetPrjNo = r.integer("TARGET_PRJ");
        q.newOwner = r.boolean("NEW_OWNER");
        if (q.newOwner) {
            q.ownerNo = r.integer("OWNERNO");
            q.ownerId = r.shortText("OWNERID");
            q.ownerIsGroup = r.boolean("GRPOWNER");
        }
        q.targetNumbers = r.shortText("Tar_ADDR_NOs");
        q.targetAddress = r.shortText("Tar_ADDRESS");
        q.parentNo = r.integer("Tar_Parent");
        q.order = r.integer("Tar_Order");
        const int32_t n = r.count();
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            MovedContainer m;
            m.no = r.integer();
            m.name = r.shortText();
            m.namePath = r.longText();
            m.numberPath = r.longText();
            q.containers.push_back(m);
        }
        return q;
    });
}

std::string AddContainerReply(int32_t no, int32_t order, const std::string& logDate) {
    return RecordWriter()
        .Integer(no, "NO")
        .DateTime(logDate, "LOGDATE")
        .Integer(0, "LOGCOUNT")
        .Integer(order, "ORDER")
        .Bytes();
}

} // namespace peer
