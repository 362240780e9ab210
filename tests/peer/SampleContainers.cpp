#include "tests/peer/SampleContainers.h"

#include "tests/peer/SampleRepository.h"

#include <string>

namespace peer {

void InstallSampleContainerLookup(TestPeer& peer) {
    peer.SetResponder(8, 42, [](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        const Field* main = fields ? FindNamed(*fields, "MAIN_PRJ") : nullptr;
        const Field* task = fields ? FindNamed(*fields, "TASKNO") : nullptr;
        const bool known = main && task && main->type == 4 && task->type == 4
            && main->AsInt() == sample::ApolloMainPrjNo && task->AsInt() >= 1
            && task->AsInt() <= sample::ApolloLastTaskNo;
        Packet reply;
        reply.mainCmd = 8;
        reply.subCmd = 42;
        reply.userNo = request.userNo;
        reply.userId = request.userId;
        reply.status = known ? 1 : -1;
        reply.params = known ? RecordWriter().Integer(sample::ApolloPrjNo, "NO").Bytes()
                             : RecordWriter().Bytes();
        return Script { Step::Reply(reply) };
    });
}

} // namespace peer
