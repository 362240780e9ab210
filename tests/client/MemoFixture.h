/*
 * Runs a real TMemoProc with its time, sounds and message boxes in the test's hands. The
 * MemoSession constructor points the global ClientConfig at a temporary folder, connects to the
 * peer and hooks up the clock and sound factory, but loads no memos; a test calls SignIn for that.
 * It then acts, lets jobs end with Settle or WaitUntil, and reads the outcome from the memo list,
 * the peer's journal, the boxes and the sound log. The destructor takes the global state down
 * again in a fixed order.
 */
#pragma once

// A signed-in memo list against the test peer: alice's memos in a store of the test's own,
// an injected clock and alarm sound, the boxes answered and the error log kept.

#include "client/messaging/srcMemoForm.h"
#include "client/messaging/srcMemoProc.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/MessengerTree.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "platform/core/Synchronize.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/SampleMemos.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace memotest {

// The result is unwrapped at once, so pass only a date and time that exist.
inline plat::TDateTime At(int year, int month, int day, int hour, int minute, int second = 0) {
    return plat::TryEncodeDateTime({ year, month, day, hour, minute, second, 0 }).value();
}

// What the alarm sound was asked to do.
struct SoundLog {
    // One path per FakeSound made, in order of creation; the two counters below run over all of
    // them.
    std::vector<std::string> files;
    int loops = 0;
    int stops = 0;
};

// Records into the fixture's log rather than itself, because TMemoProc owns the sound and the
// counts must stay readable once it is destroyed.
class FakeSound : public TMemoAlarmSound {
public:
    FakeSound(SoundLog& log, const std::string& path)
        : log_(log) {
        log_.files.push_back(path);
    }
    void PlaySoundLoop() override { ++log_.loops; }
    void StopSound() override { ++log_.stops; }

private:
    SoundLog& log_;
};

// Processes events until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    return plat::WaitPumping(done, timeoutMs);
}

class MemoSession : public ::testing::Test {
protected:
    MemoSession()
        : dataHome_("XDG_DATA_HOME", home_.path()) {
        ClientConfig = std::make_unique<TClientConfig>(
            std::make_unique<TConfFiles>(home_.path() + "/prog"), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        ClientConfig->ArmSnd = true;
        ClientConfig->ArmSndFile = "/sounds/alarm.wav";
        alice_.Number = peer::sample::AliceNo;
        alice_.UserID = "alice";
        // Only the address of a member is kept, so the destructor resets ClientConfig while alice_
        // still exists.
        ClientConfig->LoginUser = &alice_;
        peer::InstallSampleMemos(peer_, store_);
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(nettest::ConnectMain(main_, peer_, peer::sample::AliceNo, "alice"));
        OpenLog(logs_.path(), "");
        proc_ = std::make_unique<TMemoProc>(ClientConfig.get());
        proc_->SetPane({ &list_ });
        // The clock reads now_ on each call, so a test moves time by assigning to now_.
        proc_->Clock = [this] { return now_; };
        proc_->SoundFactory = [this](const std::string& path) {
            return std::make_unique<FakeSound>(sounds_, path);
        };
    }
    ~MemoSession() override {
        // proc_ goes first, as it uses the list, the connection and the configuration. Deletions
        // put off with deleteLater are then carried out by hand, since no event loop runs here,
        // before the connection and ClientConfig go.
        proc_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMainConnection(nullptr);
        OpenLog("", "");
        ClientConfig.reset();
    }

    bool SignIn() {
        TCmdPacket packet;
        return proc_->LoadMemoListOnLogin(*main_, packet, ClientConfig->GetMemoListFile());
    }

    // Every request job has ended and its window gone.
    static bool Settle() {
        return WaitUntil([] { return nettest::LiveProgressWindows().empty(); });
    }

    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& memo : proc_->Memos()) {
            titles.push_back(memo->Title);
        }
        return titles;
    }

    // Gives the first memo with that title, or null. The memo list owns it, so the pointer lasts
    // only as long as the memo stays there.
    TMemoHead* MemoNamed(const std::string& title) const {
        for (const auto& memo : proc_->Memos()) {
            if (memo->Title == title) {
                return memo.get();
            }
        }
        return nullptr;
    }

    // The requests (main, sub) on every connection, in order.
    std::vector<peer::Packet> Requests(uint16_t mainCmd, uint16_t subCmd) const {
        std::vector<peer::Packet> found;
        for (int c = 0; c < peer_.Connections(); ++c) {
            for (const auto& r : peer_.Journal(c)) {
                // An entry may hold no packet, so that is tested before the commands are read.
                if (r.packet && r.packet->mainCmd == mainCmd && r.packet->subCmd == subCmd) {
                    found.push_back(*r.packet);
                }
            }
        }
        return found;
    }

    // Pass the number of boxes counted before the action under test; with no box since then the
    // result is empty.
    std::vector<std::string> BoxesSince(size_t from) const {
        std::vector<std::string> texts;
        for (size_t i = from; i < boxes_.Boxes().size(); ++i) {
            texts.push_back(boxes_.Boxes()[i].text);
        }
        return texts;
    }

    // Declared first, so it is built before the other members and destroyed after them, and covers
    // their setup and teardown too.
    nettest::Watchdog watchdog_ { 120 };
    testsupport::TempDir home_;
    testsupport::ScopedEnv dataHome_;
    testsupport::TempDir logs_;
    TMessengerUser alice_;
    std::shared_ptr<peer::MemoStore> store_ = peer::SampleMemoStore("20991231235900");
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    QTreeWidget list_;
    plat::TDateTime now_ = At(2030, 1, 7, 10, 19, 30); // a Monday
    SoundLog sounds_;
    std::unique_ptr<TMemoProc> proc_;
    nettest::BoxAnswerer boxes_;
};

} // namespace memotest
