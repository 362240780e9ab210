#include "client/detail/srcGantt.h"
#include "client/detail/srcGanttFrame.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/GanttFixtures.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/PeerGanttSave.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

using gantttest::Day;
using gantttest::GanttSetup;
using recbytes::Int;

peer::Packet GanttSaveReply(int8_t status) {
    peer::Packet reply;
    reply.mainCmd = 8;
    reply.subCmd = 18;
    reply.status = status;
    return reply;
}

class NetGanttSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenLog(logDir_.path(), "");
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, 7, "alice"));
    }
    void TearDown() override {
        SetMainConnection(nullptr);
        EXPECT_TRUE(nettest::LiveProgressWindows().empty());
    }

    // The requests (8,18) the peer got on every connection so far.
    std::vector<peer::Packet> Saves() const { return nettest::RequestsOf(peer_, 8, 18); }

    // One bar edited in the panel: its start moved from Monday 8th to Wednesday 10th.
    TTaskBase& EditOneBar(GanttSetup& s) {
        TTaskBase& bar = s.host.tree.Add(0, 21, dkPeriod, 8, 12);
        s.host.tree.Add(0, 22, dkPeriod, 8, 12);
        s.host.tree.Select(bar);
        s.process.Activate();
        s.frame.dtpGantTaskStart->setDate(QDate(2024, 1, 10));
        EXPECT_TRUE(s.frame.btnSaveGant->isEnabled());
        return bar;
    }

    // The background save hands its progress to the GUI thread: wait serving it.
    bool SaveArrives() {
        return plat::WaitPumping(
            [this] { return peer_.Connections() > 1 && !peer_.Journal(1).empty(); },
            testsupport::kHangGuardMs);
    }

    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir logDir_;
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
};

std::string Date(const char* digits) {
    return std::string { '\x0D', '\x08' } + digits;
}

TEST_F(NetGanttSaveTest, OneEditedBarSendsOneContainer) {
    peer_.SetReply(8, 18, { peer::Step::Reply(GanttSaveReply(1)) });
    GanttSetup s;
    TTaskBase& bar = EditOneBar(s);
    s.process.SavePending();

    const std::vector<peer::Packet> saves = Saves();
    ASSERT_EQ(saves.size(), 1u);
    // "CNT" 1, then project 1, container 21, Wednesday 10th to Tuesday 16th, 5 working days,
    // no actual end (the zero day), type Period.
    const std::string expected = std::string("\x24\x03"
                                             "CNT",
                                     5)
        + std::string("\x01\x00\x00\x00", 4) + Int(1) + Int(21) + Date("20240110")
        + Date("20240116") + std::string("\x05\x01\x03\x05\x00\x05\x00", 7) + Date("18991230")
        + std::string("\x03\x00\x00\x02\x01", 5);
    EXPECT_EQ(saves[0].params.value_or(""), expected);
    EXPECT_EQ(s.host.disables, 1);
    EXPECT_EQ(s.host.enables, 1);
    // The sent values are the stored ones now, and nothing differs.
    EXPECT_DOUBLE_EQ(bar.StartDate, Day(10));
    EXPECT_EQ(DayOf(bar.EndDate), DayOf(Day(16)));
    EXPECT_FALSE(s.frame.btnSaveGant->isEnabled());
    EXPECT_EQ(s.host.tree.repaints, 1);

    // With nothing changed the button only goes off.
    s.process.SetChanged(true);
    s.process.SavePending();
    EXPECT_EQ(Saves().size(), 1u);
    EXPECT_FALSE(s.frame.btnSaveGant->isEnabled());
}

TEST_F(NetGanttSaveTest, GroupContainerUnderThreeMembersGoesOnce) {
    peer_.SetReply(8, 18, { peer::Step::Reply(GanttSaveReply(1)) });
    GanttSetup s;
    s.host.coordination = true;
    std::vector<TTaskBase*> rows;
    for (int member = 0; member < 3; ++member) {
        TTaskBase& twin = s.host.tree.Add(1, 30, dkPeriod, 8, 12);
        twin.OwnerIsGroup = true;
        rows.push_back(&twin);
    }
    s.host.tree.Select(*rows[1]);
    s.process.Activate();
    s.frame.dtpGantTaskStart->setDate(QDate(2024, 1, 10));
    for (TTaskBase* twin : rows) {
        EXPECT_DOUBLE_EQ(twin->EditStart, Day(10));
    }
    int count = 0;
    EXPECT_EQ(s.process.CollectChanged(count).size(), 3u);
    EXPECT_EQ(count, 1);
    s.process.SavePending();

    const std::vector<peer::Packet> saves = Saves();
    ASSERT_EQ(saves.size(), 1u);
    const auto targets = peer::DecodeGanttSave(saves[0]);
    ASSERT_TRUE(targets);
    ASSERT_EQ(targets->size(), 1u);
    EXPECT_EQ((*targets)[0].no, 30);
    EXPECT_EQ((*targets)[0].start, "20240110");
    for (TTaskBase* twin : rows) {
        EXPECT_DOUBLE_EQ(twin->StartDate, Day(10));
    }
}

TEST_F(NetGanttSaveTest, FailuresKeepTheEdits) {
    struct Case {
        const char* name;
        peer::Step step;
        std::string box;
        std::string logLine;
    } cases[] = {
        { "not signed in", peer::Step::Reply(GanttSaveReply(-34)), "Login Error",
            "Not Login Error : Save Gantt Chart" },
        { "refused", peer::Step::Reply(GanttSaveReply(-41)), "Fail saving",
            "Error : Save Gantt Chart" },
        { "dropped mid-frame", peer::Step::Reply(GanttSaveReply(1), peer::Fault::CloseInBody),
            "Fail saving", "Error : Save Gantt Chart" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir logs;
        OpenLog(logs.path(), "");
        peer_.SetReply(8, 18, { c.step });
        nettest::BoxAnswerer boxes;
        GanttSetup s;
        TTaskBase& bar = EditOneBar(s);
        s.process.SavePending();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.box);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
        EXPECT_EQ(nettest::ErrorLines(logs.path()), std::vector<std::string> { c.logLine });
        EXPECT_TRUE(s.frame.btnSaveGant->isEnabled());
        EXPECT_DOUBLE_EQ(bar.EditStart, Day(10));
        EXPECT_DOUBLE_EQ(bar.StartDate, Day(8));
    }
}

TEST_F(NetGanttSaveTest, SilentServerCanBeCancelled) {
    nettest::BoxAnswerer boxes;
    GanttSetup s;
    TTaskBase& bar = EditOneBar(s);
    nettest::CancelWhenAsked cancel(peer_, 1);
    s.process.SavePending();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Would you like to cancel?");
    EXPECT_TRUE(s.frame.btnSaveGant->isEnabled());
    EXPECT_DOUBLE_EQ(bar.EditStart, Day(10));
    EXPECT_EQ(s.host.enables, 1);
}

TEST_F(NetGanttSaveTest, AutomaticSaveOnTheSixthTickAndAnEditDuringIt) {
    GanttSetup s;
    s.host.options.SaveTime = 5;
    TTaskBase& bar = EditOneBar(s);
    s.host.shown = false;
    for (int i = 0; i < 8; ++i) {
        s.process.AutoSaveTick();
    }
    EXPECT_FALSE(s.process.AutoSaveRunning());
    s.host.shown = true;
    // Hidden, the counter went on: the first tick shown starts the save.
    s.process.AutoSaveTick();
    ASSERT_TRUE(s.process.AutoSaveRunning());
    EXPECT_TRUE(s.host.progressShown);
    ASSERT_TRUE(SaveArrives());

    // An edit while the save is out: the sent values become stored, the edit still differs.
    s.frame.dtpGantTaskStart->setDate(QDate(2024, 1, 17));
    peer_.Send(1, { peer::Step::Reply(GanttSaveReply(1)) });
    ASSERT_TRUE(plat::WaitPumping(
        [&s] { return !s.process.AutoSaveRunning(); }, testsupport::kHangGuardMs));
    EXPECT_FALSE(s.host.progressShown);
    EXPECT_DOUBLE_EQ(bar.StartDate, Day(10));
    EXPECT_TRUE(s.frame.btnSaveGant->isEnabled());

    peer_.SetReply(8, 18, { peer::Step::Reply(GanttSaveReply(1)) });
    for (int i = 0; i < 5; ++i) {
        s.process.AutoSaveTick();
    }
    EXPECT_FALSE(s.process.AutoSaveRunning());
    s.process.AutoSaveTick(); // the 6th
    ASSERT_TRUE(plat::WaitPumping(
        [&s] { return !s.process.AutoSaveRunning(); }, testsupport::kHangGuardMs));
    const std::vector<peer::Packet> saves = Saves();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(peer::DecodeGanttSave(saves[1])->at(0).start, "20240117");
    EXPECT_DOUBLE_EQ(bar.StartDate, Day(17));
    EXPECT_FALSE(s.frame.btnSaveGant->isEnabled());
}

// The counter runs from one automatic save to the next: an edit does not restart it, so
// a user who keeps editing still has the edits sent within the save time.
TEST_F(NetGanttSaveTest, AutomaticSaveCountsFromTheLastSaveNotTheLastEdit) {
    struct Case {
        const char* name;
        int saveTime;
        std::vector<int> editsAfterTick;
        int savesAtTick;
    };
    const Case cases[] = {
        { "one edit before the first tick", 5, { 0 }, 6 },
        { "one edit late in the interval", 5, { 4 }, 6 },
        { "edits two ticks apart", 5, { 0, 2, 4 }, 6 },
        { "an edit every tick", 3, { 0, 1, 2, 3 }, 4 },
        { "an edit after a round without changes", 5, { 7 }, 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(8, 18, { peer::Step::Reply(GanttSaveReply(1)) });
        GanttSetup s;
        s.host.options.SaveTime = c.saveTime;
        TTaskBase& bar = s.host.tree.Add(0, 21, dkPeriod, 8, 12);
        s.host.tree.Add(0, 22, dkPeriod, 8, 12);
        s.host.tree.Select(bar);
        s.process.Activate();
        s.process.SetChanged(false);
        int editDay = 10;
        int savedAt = 0;
        for (int tick = 1; tick <= 20 && savedAt == 0; ++tick) {
            if (std::find(c.editsAfterTick.begin(), c.editsAfterTick.end(), tick - 1)
                != c.editsAfterTick.end()) {
                s.frame.dtpGantTaskStart->setDate(QDate(2024, 1, editDay++));
                ASSERT_TRUE(s.frame.btnSaveGant->isEnabled());
            }
            s.process.AutoSaveTick();
            if (s.process.AutoSaveRunning()) {
                savedAt = tick;
            }
        }
        EXPECT_EQ(savedAt, c.savesAtTick);
        ASSERT_TRUE(plat::WaitPumping(
            [&s] { return !s.process.AutoSaveRunning(); }, testsupport::kHangGuardMs));
        EXPECT_FALSE(s.frame.btnSaveGant->isEnabled());
    }
}

TEST_F(NetGanttSaveTest, ManualSaveEndsARunningAutomaticOne) {
    GanttSetup s;
    s.host.options.SaveTime = 0;
    TTaskBase& bar = EditOneBar(s);
    s.process.AutoSaveTick();
    ASSERT_TRUE(s.process.AutoSaveRunning());
    ASSERT_TRUE(SaveArrives());
    peer_.SetReply(8, 18, { peer::Step::Reply(GanttSaveReply(1)) });
    s.process.SavePending();
    EXPECT_FALSE(s.process.AutoSaveRunning());
    EXPECT_EQ(Saves().size(), 2u);
    EXPECT_DOUBLE_EQ(bar.StartDate, Day(10));
    EXPECT_FALSE(s.frame.btnSaveGant->isEnabled());
}

TEST_F(NetGanttSaveTest, ClosingWindowEndsAnAutomaticSaveToASilentServer) {
    auto s = std::make_unique<GanttSetup>();
    s->host.options.SaveTime = 0;
    EditOneBar(*s);
    s->process.AutoSaveTick();
    ASSERT_TRUE(s->process.AutoSaveRunning());
    ASSERT_TRUE(SaveArrives());
    QElapsedTimer clock;
    clock.start();
    s.reset();
    EXPECT_LT(clock.elapsed(), testsupport::kHangGuardMs); // the worker's end, not the wait's limit
    EXPECT_TRUE(peer_.WaitClosed(1));
    // Whatever the worker handed over before its end finds no controller.
    plat::RunPendingSynchronize();
    QCoreApplication::processEvents();
}

} // namespace
