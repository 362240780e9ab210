#pragma once

#include "foundation/srcPrjDataTask.h"

#include <cstdint>
#include <string>

class TMessengerUser;

// A member of a coordinator's team.
class TTeamMemberData : public TGantData {
public:
    void ReadFromStream(TStreamData& record);
    // The linked user's ID, empty without a link.
    std::string GetUserId() const;

    int32_t TeamNo = 0;
    int32_t UserNo = 0;
    TMessengerUser* User = nullptr; // in the organisation user tree; not owned
};

// A coordinator's team.
class TTeamData : public TGantData {
public:
    void ReadFromStream(TStreamData& record);

    int32_t TeamNo = 0;
    std::string TeamName;
};
