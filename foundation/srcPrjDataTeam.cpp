/*
 * Fills teams and their members from untagged fields, so the order of the reads is itself the
 * record format.
 */
#include "foundation/srcPrjDataTeam.h"

#include "foundation/MessengerTree.h"

void TTeamMemberData::ReadFromStream(TStreamData& record) {
    TeamNo = record.ReadInteger();
    UserNo = record.ReadInteger();
}

std::string TTeamMemberData::GetUserId() const {
    return User ? User->UserID : std::string();
}

void TTeamData::ReadFromStream(TStreamData& record) {
    TeamNo = record.ReadInteger();
    TeamName = record.ReadString();
}
