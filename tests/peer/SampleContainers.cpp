#include "tests/peer/SampleContainers.h"

#include "tests/peer/PeerPropertyChanges.h"
#include "tests/peer/SampleRepository.h"

#include <climits>

#include <string>

namespace peer {

void InstallSampleContainerLookup(TestPeer& peer, std::shared_ptr<ProjectStore> store) {
    peer.SetResponder(8, 42, [store](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        const Field* main = fields ? FindNamed(*fields, "MAIN_PRJ") : nullptr;
        const Field* task = fields ? FindNamed(*fields, "TASKNO") : nullptr;
        const auto held = [&store](int64_t no) {
            return store ? no >= 1 && no <= INT32_MAX
                    && store->Get(sample::ApolloPrjNo, static_cast<int32_t>(no)).has_value()
                         : no >= 1 && no <= sample::ApolloLastTaskNo;
        };
        const bool known = main && task && main->type == 4 && task->type == 4
            && main->AsInt() == sample::ApolloMainPrjNo && held(task->AsInt());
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
