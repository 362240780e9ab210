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

void InstallSampleProjectInfo(TestPeer& peer) {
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
