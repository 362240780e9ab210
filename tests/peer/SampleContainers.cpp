#include "tests/peer/SampleContainers.h"

#include "tests/peer/PeerPropertyChanges.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"

#include <climits>

#include <string>

namespace peer {

void InstallSampleContainerLookup(TestPeer& peer, std::shared_ptr<ProjectStore> store) {
    peer.SetResponder(8, 42, [store](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        const Field* main = fields ? FindNamed(*fields, "MAIN_PRJ") : nullptr;
        const Field* task = fields ? FindNamed(*fields, "TASKNO") : nullptr;
        // A container of the main project is found in whichever of its projects it stands now.
        const auto holder = [&store](int64_t no) -> int32_t {
            if (no < 1 || no > INT32_MAX) {
                return 0;
            }
            if (!store) {
                return no <= sample::ApolloLastTaskNo ? sample::ApolloPrjNo : 0;
            }
            for (const int32_t prjNo : { sample::ApolloPrjNo, sample::LanderPrjNo }) {
                if (store->Get(prjNo, static_cast<int32_t>(no))) {
                    return prjNo;
                }
            }
            return 0;
        };
        const int32_t prjNo = main && task && main->type == 4 && task->type == 4
                && main->AsInt() == sample::ApolloMainPrjNo
            ? holder(task->AsInt())
            : 0;
        const bool known = prjNo != 0;
        Packet reply;
        reply.mainCmd = 8;
        reply.subCmd = 42;
        reply.userNo = request.userNo;
        reply.userId = request.userId;
        reply.status = known ? 1 : -1;
        reply.params = known ? RecordWriter().Integer(prjNo, "NO").Bytes()
                             : RecordWriter().Bytes();
        return Script { Step::Reply(reply) };
    });
}

} // namespace peer
