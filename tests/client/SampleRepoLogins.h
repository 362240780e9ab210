#pragma once

#include "client/session/MessengerTreeRoleGroup.h"
#include "foundation/Unit_Utils.h"
#include "tests/client/RepoFixtures.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/support/TestSupport.h"

#include <QTreeWidget>

// The sample organisation's users as they sign in to the sample repository, each with the
// groups the client collects from the sample's role-group tree, as at a sign-in.
namespace repotest {

inline std::vector<int32_t> SampleGroupsOf(int32_t userNo) {
    testsupport::TempDir dir;
    const std::string path = dir.file("Groups.dat");
    testsupport::WriteFileBytes(path, peer::SampleGroupsFile());
    QTreeWidget view;
    TRoleGroupTree tree(&view);
    tree.LoadFromFile(path);
    TIntArray groups;
    tree.CollectUserGroups(userNo, groups, false);
    std::vector<int32_t> numbers;
    for (int i = 0; i < groups.Count(); ++i) {
        numbers.push_back(groups.GetItem(i));
    }
    return numbers;
}

inline TRepoLogin AliceLogin() {
    return LoginOf(peer::sample::AliceNo, "alice", true, SampleGroupsOf(peer::sample::AliceNo));
}
inline TRepoLogin BobLogin() {
    return LoginOf(peer::sample::BobNo, "bob", false, SampleGroupsOf(peer::sample::BobNo));
}
inline TRepoLogin CarolLogin() {
    return LoginOf(peer::sample::CarolNo, "carol", false, SampleGroupsOf(peer::sample::CarolNo));
}

} // namespace repotest
