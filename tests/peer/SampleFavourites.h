#pragma once

#include "tests/peer/TestPeer.h"

#include <ctime>
#include <string>

namespace peer {

// The answer to the change check (3,11) of one user now, over the containers of "Apollo":
// the public group "Apollo" with a watched link to the project's first branch, a plain link
// and a link to the document folder; the user's own group with two watched links; changes of
// the days before start and one made since the user's previous check (since); for a request
// that is not an administrator's, the project's permission entries; My Containers. Returned
// as the push's parameter record.
std::string SampleChangeCheckAnswer(
    const Packet& request, std::time_t start, std::time_t now, std::time_t since);

// (3,11) answered by that push, each user's previous check remembered.
void InstallSampleFavourites(TestPeer& peer);

} // namespace peer
