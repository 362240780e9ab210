#include "tests/peer/SampleProjects.h"

#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"

namespace peer {

ProjectInfo SampleApolloInfo() {
    ProjectShape shape;
    shape.depth = 5;
    shape.fanOut = 2;
    shape.maxContainers = sample::ApolloLastTaskNo;
    shape.entriesEvery = 3;
    shape.memberNo = sample::BobNo;
    shape.rootFlagEvery = 7;
    shape.iconModes = IconModes::Mixed;
    ProjectInfo info = GenerateProject(shape);
    info.project.name = "Apollo";
    info.project.ownerNo = sample::AliceNo;
    info.project.ownerId = "alice";
    return info;
}

std::string ProjectInfoReply(const std::string& projectInfo, const std::vector<int32_t>& deleted,
    const std::string& delDate, const std::string& now) {
    RecordWriter list;
    list.DateTime(delDate, "DEL_DATE").Integer(static_cast<int32_t>(deleted.size()), "CNT");
    for (int32_t no : deleted) {
        list.Integer(no);
    }
    return RecordWriter()
        .DateTime(now, "NOW")
        .Record(list.Bytes(), "DELETED")
        .Record(projectInfo, "TASKS")
        .Bytes();
}

std::vector<SampleCategory> SampleApolloCategories() {
    return { { 12, 0, "Milestones", { 3, 7, 9 } }, { 40, 1, "My Work", { 5, 6 } } };
}

namespace {

Packet ReplyTo(const Packet& request, int8_t status, std::string params) {
    Packet reply;
    reply.mainCmd = request.mainCmd;
    reply.subCmd = request.subCmd;
    reply.userNo = request.userNo;
    reply.userId = request.userId;
    reply.status = status;
    reply.params = std::move(params);
    return reply;
}

int64_t NamedInt(const Packet& request, std::string_view name) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    const Field* f = fields ? FindNamed(*fields, name) : nullptr;
    return f && f->type == 4 ? f->AsInt() : -1;
}

} // namespace

void InstallSampleProjectInfo(TestPeer& peer) {
    peer.SetResponder(8, 25, [](const Packet& request) {
        if (NamedInt(request, "PrjNO") != sample::ApolloPrjNo) {
            return Script { Step::Reply(ReplyTo(request, -1, {})) };
        }
        const auto categories = SampleApolloCategories();
        RecordWriter list;
        list.Integer(static_cast<int32_t>(categories.size()), "CNT");
        for (const SampleCategory& c : categories) {
            list.Record(RecordWriter().Integer(c.number).Word(c.kind).Short(c.name).Bytes());
        }
        return Script { Step::Reply(ReplyTo(request, 1, list.Bytes())) };
    });
    peer.SetResponder(8, 21, [](const Packet& request) {
        const int64_t number = NamedInt(request, "CateNO");
        for (const SampleCategory& c : SampleApolloCategories()) {
            if (c.number == number && NamedInt(request, "PrjNO") == sample::ApolloPrjNo) {
                RecordWriter members;
                members.Integer(static_cast<int32_t>(c.members.size()), "CNT");
                for (int32_t no : c.members) {
                    members.Integer(no);
                }
                return Script { Step::Reply(ReplyTo(request, 1, members.Bytes())) };
            }
        }
        return Script { Step::Reply(ReplyTo(request, -1, {})) };
    });
    const std::string apollo = ProjectInfoReply(SampleApolloInfo().Bytes(), {}, "20240315102030");
    peer.SetResponder(8, 2, [apollo](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        const Field* prjNo = fields ? FindNamed(*fields, "PRJNO") : nullptr;
        const bool known = prjNo && prjNo->type == 4 && prjNo->AsInt() == sample::ApolloPrjNo;
        Packet reply;
        reply.mainCmd = 8;
        reply.subCmd = 2;
        reply.userNo = request.userNo;
        reply.userId = request.userId;
        reply.status = known ? 1 : -35;
        reply.params = known ? apollo : RecordWriter().Bytes();
        return Script { Step::Reply(reply) };
    });
}

} // namespace peer
