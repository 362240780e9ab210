#include "client/repository/srcRepoRequest.h"

#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"

#include <algorithm>

void SetTransferStatus(TSockThread* thread, const std::string& text) {
    if (auto* trans = dynamic_cast<TTransThread*>(thread)) {
        trans->SetStatusText(text);
    }
}

TStreamData& NewRepoRequest(TSockThread* thread, uint16_t sub, int32_t mainPrjNo) {
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(7, sub);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(mainPrjNo, "PRJNO");
    return params;
}

TStatusFailure RepoNotFound(std::string text) {
    return StatusFailures({ { -41, { text, text } } });
}

TStatusFailure NotFoundAtIndex(
    std::vector<std::string> names, std::optional<std::string> belowZero) {
    return [names = std::move(names), belowZero = std::move(belowZero)](
               int status, TStreamData& reply) -> std::optional<TRequestFailure> {
        if (status != -41) {
            return std::nullopt;
        }
        int32_t idx = reply.ReadIntegerByName("IDX", -1);
        std::string name;
        if (idx < 0 && belowZero) {
            name = *belowZero;
        } else {
            idx = std::max(idx, 0);
            name = idx < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(idx)]
                                                            : std::string();
        }
        const std::string text = "Directory does not exist (" + name + ")";
        return TRequestFailure { text, text };
    };
}
