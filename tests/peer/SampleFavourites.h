#pragma once

#include "tests/peer/ProjectInfoGen.h"
#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace peer {

struct FavouriteLinkSpec {
    int32_t linkNo = 0;
    int32_t groupNo = 0;
    int32_t mainPrjNo = 0;
    int32_t prjNo = 0;
    int32_t taskNo = 0;
    uint8_t kind = 0;
    std::string name;
    std::string hierarchy;
    std::string noPath;
    bool notice = false;
    bool noticeSub = false;
    std::vector<std::string> filters;
};

struct FavouriteGroupSpec {
    int32_t no = 0;
    std::string name;
};

// Each user's own favourites, made from the sample on first use: the group "My picks" with
// two watched links. New groups and links are numbered from 1000.
struct FavouriteStore {
    struct Own {
        std::vector<FavouriteGroupSpec> groups;
        std::vector<FavouriteLinkSpec> links;
    };
    // The user's favourites; the caller holds the mutex.
    Own& Of(int32_t userNo);

    std::mutex mutex;
    std::map<int32_t, Own> own;
    std::map<int32_t, std::time_t> lastCheck;
    int32_t nextNo = 1000;
};

// What "Apollo" holds now; empty: the sample as it starts.
using LiveContainers = std::function<std::vector<ContainerSpec>()>;

// The answer to the change check (3,11) of one user now, over the containers of "Apollo":
// the public group "Apollo" with a watched link to the project's first branch, a plain link
// and a link to the document folder; the user's own favourites; changes of the days before
// start and one made since the user's previous check (since); for a request that is not an
// administrator's, the project's permission entries; My Containers, named and counted as
// liveApollo has them. Returned as the push's parameter record.
std::string SampleChangeCheckAnswer(const Packet& request, const FavouriteStore::Own& own,
    std::time_t start, std::time_t now, std::time_t since, const LiveContainers& liveApollo = {});

// (3,11) answered by that push, each user's previous check remembered; the editing
// commands (3,5) to (3,10) change the store.
std::shared_ptr<FavouriteStore> InstallSampleFavourites(
    TestPeer& peer, LiveContainers liveApollo = {});

} // namespace peer
