#pragma once

#include <cstdint>
#include <string>

class TSockThread;
class TStreamData;
class TTaskInfoData;

// Where a new container goes: beside or below a container of a project.
struct TAddContainerPlace {
    // 0 above the reference container, 1 below it, 2 as its child.
    uint16_t Position = 2;
    int32_t PrjNo = 0;
    int32_t MainPrjNo = 0;
    // Sent from a project window, which names the parent's paths.
    bool PrjView = false;
    std::string Address; // the parent's name path and "\"
    std::string NumberPath; // the parent's number path and "|"
};

// The parameters of (8,4) for the record.
void WriteAddContainerRequest(
    TStreamData& params, const TTaskInfoData& record, const TAddContainerPlace& place);
// A status-1 reply's number, last-change time, log count and order go into the record, which
// counts as read. False, changing nothing, for a reply without a container number.
bool ReadAddContainerReply(TStreamData& reply, TTaskInfoData& record);

// Worker step on a connected worker: creates the container on the server. True when it was
// created; a failure has had its log line and box (none after a cancel). Neither connects
// nor disconnects.
bool SendAddContainer(TSockThread* thread, TTaskInfoData& record, const TAddContainerPlace& place);
