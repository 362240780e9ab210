#pragma once

#include "tests/client/RepoFixtures.h"
#include "tests/peer/SampleOrganisation.h"

// The sample organisation's users as they sign in to the sample repository.
namespace repotest {

inline TRepoLogin AliceLogin() {
    return LoginOf(peer::sample::AliceNo, "alice", true, { 2 });
}
inline TRepoLogin BobLogin() {
    return LoginOf(peer::sample::BobNo, "bob", false, { 2 });
}
inline TRepoLogin CarolLogin() {
    return LoginOf(peer::sample::CarolNo, "carol", false, { 3 });
}

} // namespace repotest
