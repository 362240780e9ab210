#pragma once

// The repository tests' servers: the sample repository served over loopback beside a main
// server, whose connection becomes the session's.

#include "client/session/srcSyncProcs.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

class RepoPeerTest : public ::testing::Test {
protected:
    // From SetUp, under ASSERT_NO_FATAL_FAILURE.
    void StartPeers() {
        OpenLog(log_.path(), "");
        ASSERT_TRUE(peer::SeedSampleRepository(served_.path()));
        repo_ = std::make_unique<peer::RepoServer>(served_.path(), peer::SampleRepositoryMeta());
        ASSERT_TRUE(nettest::ConnectMain(main_, mainPeer_));
    }

    testsupport::TempDir log_;
    testsupport::TempDir served_;
    peer::TestPeer mainPeer_;
    std::unique_ptr<peer::RepoServer> repo_;
    std::unique_ptr<TSockClient> main_;
};
