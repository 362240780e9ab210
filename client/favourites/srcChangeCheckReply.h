#pragma once

#include "client/favourites/srcFavouriteData.h"
#include "client/tasks/srcCalcPermission.h"
#include "client/tasks/srcTeams.h"

#include <memory>
#include <string>
#include <vector>

// A link as the change check delivers it, with the changes of it the user may read.
struct TFavouriteLinkEntry {
    std::unique_ptr<TFavouriteLink> Link;
    std::vector<std::unique_ptr<TTaskChangeLogData>> Changes;
};

// The public or the own favourites of one reply.
struct TFavouriteSetData {
    // A public set without groups has no root at all; the own set always has one.
    bool HasRoot = false;
    std::vector<std::unique_ptr<TFavouriteGroup>> Groups;
    std::vector<TFavouriteLinkEntry> Links;
};

// The push (3,11) read into plain data, filtered for the signed-in user.
struct TChangeCheckReply {
    bool Res = false;
    TDateTime Now = 0;
    TFavouriteSetData Public;
    TFavouriteSetData Own;
    // The containers the user coordinates, with the order of "MY_ORDER" applied, unsorted.
    std::vector<std::unique_ptr<TTeamTask>> MyTasks;
    // Why the reply was not read whole (a count running past its record); empty when it was.
    std::vector<std::string> Faults;
};

// Reads the parameter record of the push. A non-administrator keeps only the changes that
// the "PERMIT" entries let him read; an administrator keeps all. Every count stops at the
// end of its record.
void ReadChangeCheckReply(
    TStreamData& params, const TLoginIdentity& login, TChangeCheckReply& reply);

// My Containers' order: by order ascending, order 0 last, equal orders by name in natural
// order.
void SortMyContainers(std::vector<std::unique_ptr<TTeamTask>>& tasks);
