#pragma once

// The peer's side of the requests that add, move and change containers and add projects:
// (8,4), (8,16), (8,31) and (8,3). Each is read field by field in the order the client must
// send it.

#include "tests/peer/ProjectInfoGen.h"
#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace peer {

struct AddContainerRequest {
    uint16_t position = 0;
    int32_t prjNo = 0;
    int32_t mainPrjNo = 0;
    ContainerSpec container; // as sent; its copy-owner flag is not kept
    bool copyOwner = false;
    bool prjView = false;
    std::string address; // only with prjView
    std::string numberPath;
};

struct MovedContainer {
    int32_t no = 0;
    std::string name;
    std::string namePath;
    std::string numberPath;
};

struct MoveContainersRequest {
    int32_t srcPrjNo = 0;
    int32_t targetPrjNo = 0;
    bool newOwner = false;
    int32_t ownerNo = 0;
    std::string ownerId;
    bool ownerIsGroup = false;
    std::string targetNumbers;
    std::string targetAddress;
    int32_t parentNo = 0;
    int32_t order = 0;
    std::vector<MovedContainer> containers; // as sent: the last listed first
};

struct ModifyTarget {
    int32_t prjNo = 0;
    int32_t mainPrjNo = 0;
    int32_t no = 0;
    int32_t ownerNo = 0; // before the change
    bool ownerIsGroup = false;
    bool fieldGroup = false;
    bool name = false;
    bool activeState = false;
    bool owner = false;
    std::string presentName; // only with name
};

struct ModifyContainersRequest {
    uint32_t bits = 0; // bit n: the n-th of the 18 flags
    ContainerSpec record;
    bool copyOwner = false;
    std::vector<ModifyTarget> targets;
};

struct AddProjectRequest {
    int32_t parentPrjNo = 0;
    ContainerSpec record;
};

// Nothing unless the parameters hold exactly the fields in order with their kinds.
std::optional<AddContainerRequest> DecodeAddContainer(const Packet& request);
std::optional<MoveContainersRequest> DecodeMoveContainers(const Packet& request);
std::optional<ModifyContainersRequest> DecodeModifyContainers(const Packet& request);
std::optional<AddProjectRequest> DecodeAddProject(const Packet& request);

// The 33 fields of a container record; nothing when a field is missing or out of kind.
std::optional<ContainerSpec> DecodeContainerRecord(const std::string& bytes);

// The body of a good (8,4) reply.
std::string AddContainerReply(
    int32_t no, int32_t order, const std::string& logDate = "20240315102030");

} // namespace peer
