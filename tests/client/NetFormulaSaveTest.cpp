#include "client/session/srcSyncProcs.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjData.h"
#include "platform/core/Synchronize.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/FormulaGridFixtures.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTreeWidget>

#include <memory>

namespace {

using formulatest::FormulaSetup;
using recbytes::Int;
using recbytes::Long;

peer::Packet FormulaSaveReply(int8_t status) {
    peer::Packet reply;
    reply.mainCmd = 8;
    reply.subCmd = 48;
    reply.status = status;
    return reply;
}

class NetFormulaSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        prjSvc_.PrjNo = 1;
        OpenLog(logDir_.path(), "");
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, 7, "alice"));
    }
    void TearDown() override {
        SetMainConnection(nullptr);
        EXPECT_TRUE(nettest::LiveProgressWindows().empty());
    }

    std::vector<peer::Packet> Saves() const { return nettest::RequestsOf(peer_, 8, 48); }

    // Hours and its sum, a read-only Rate and the calculated Cost; containers 21 (the user's
    // own), 22 (someone else's, without TM) and 23 (with TM); the global "Total cost".
    void MakeGrid(FormulaSetup& s) {
        s.host.tree.cache.FileAge = 0x5A21700C;
        s.host.tree.AddClass("Design", "Work",
            { { "Hours", ffkInteger, "", { { "Sum", "SUM($COL)" } } },
                { "Rate", ffkInteger, "", {}, false, true },
                { "Cost", ffkCalculation, "${Hours}*2" } });
        s.host.tree.AddGlobal("Total cost", "${Work.Hours.Sum}*2");
        for (int32_t no : { 21, 22, 23 }) {
            TTaskInfo& task = s.host.tree.Add(no, "Design", "1;5;");
            task.PrjSvc = &prjSvc_;
            task.OwnerNo = no == 21 ? 7 : 8;
            task.Rights = no == 22 ? std::string(24, '0') : std::string(24, '1');
        }
        s.process->Activate();
    }
    void Edit(FormulaSetup& s, const QRect& cells, const std::string& value) {
        s.Drag(cells);
        s.process->SetSelectedValues(value);
    }

    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir logDir_;
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    TPrjSvc prjSvc_;
};

TEST_F(NetFormulaSaveTest, ChangedRowsGoOutAndBecomeStored) {
    peer_.SetReply(8, 48, { peer::Step::Reply(FormulaSaveReply(1)) });
    FormulaSetup s;
    MakeGrid(s);
    nettest::BoxAnswerer boxes;
    Edit(s, QRect(0, 0, 1, 1), "4");
    Edit(s, QRect(0, 2, 1, 1), "6");
    s.process->Save();

    const std::vector<peer::Packet> saves = Saves();
    ASSERT_EQ(saves.size(), 1u);
    // Unchanged and calculated values go out as stored.
    const std::string expected = Int(0x5A21700C, "VERSION") + Int(2, "CNT") + Int(1) + Int(21)
        + Long("4;5;") + Int(1) + Int(23) + Long("6;5;");
    EXPECT_EQ(saves[0].params.value_or(""), expected);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(s.host.tree.nodes[0].task->ClassData, "4;5;");
    EXPECT_EQ(s.host.tree.nodes[1].task->ClassData, "1;5;");
    EXPECT_FALSE(s.process->IsModified());
    EXPECT_FALSE(s.controls.btnSaveFormulaGrid->isEnabled());
    EXPECT_FALSE(s.process->ValueCell(0, 0)->IsModified());
    EXPECT_EQ(s.host.disables, 1);
    EXPECT_EQ(s.host.enables, 1);

    // Nothing changed: nothing is sent and the flag clears.
    Edit(s, QRect(0, 0, 1, 1), "4");
    s.process->Save();
    EXPECT_EQ(Saves().size(), 1u);
    EXPECT_FALSE(s.process->IsModified());
}

TEST_F(NetFormulaSaveTest, RefusedValuesGoOutAsStoredAndAreCounted) {
    peer_.SetReply(8, 48, { peer::Step::Reply(FormulaSaveReply(1)) });
    FormulaSetup s;
    s.host.changeOwners = false;
    MakeGrid(s);
    nettest::BoxAnswerer boxes;
    // Own row: Hours and the read-only Rate; the row without rights: Hours.
    Edit(s, QRect(QPoint(0, 0), QPoint(1, 1)), "9");
    int refused = 0;
    EXPECT_EQ(s.process->CollectChanges(refused).size(), 1u);
    EXPECT_EQ(refused, 2);
    s.process->Save();

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
        "2 no permission Container(s)!\r\nTherefore those Containers will not be updated");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Warning");
    const std::vector<peer::Packet> saves = Saves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].params.value_or(""),
        Int(0x5A21700C, "VERSION") + Int(1, "CNT") + Int(1) + Int(21) + Long("9;5;"));
    // What the server does not hold returns to its stored text.
    EXPECT_EQ(s.process->ValueCell(1, 0)->GetValue(), "5");
    EXPECT_EQ(s.process->ValueCell(0, 1)->GetValue(), "1");
    EXPECT_EQ(s.process->ValueCell(2, 1)->GetValue(), "2");
    EXPECT_FALSE(s.process->IsModified());
}

// The person typed over values his rights forbid, clicked elsewhere and saved: the sums and
// the global count the values the cells hold after the refused ones went back, 9 + 1 + 1.
TEST_F(NetFormulaSaveTest, SummariesCountTheRestoredValuesAfterARefusedSave) {
    peer_.SetReply(8, 48, { peer::Step::Reply(FormulaSaveReply(1)) });
    FormulaSetup s;
    s.host.changeOwners = false;
    MakeGrid(s);
    nettest::BoxAnswerer boxes;
    Edit(s, QRect(QPoint(0, 0), QPoint(0, 1)), "9");
    const auto* sum = static_cast<const TFormulaCell*>(s.summary->Object(0, 2));
    ASSERT_NE(sum, nullptr);
    ASSERT_DOUBLE_EQ(sum->Total.Value, 19);
    s.Drag(QRect(2, 2, 1, 1));
    s.process->Save();

    ASSERT_EQ(Saves().size(), 1u);
    EXPECT_EQ(s.data->Cell(0, 1).toStdString(), "1");
    EXPECT_DOUBLE_EQ(sum->Total.Value, 11);
    ASSERT_EQ(s.controls.lvGlobal->topLevelItemCount(), 1);
    EXPECT_EQ(s.controls.lvGlobal->topLevelItem(0)->text(1).toStdString(), "22.00");
}

TEST_F(NetFormulaSaveTest, FailuresKeepTheEdits) {
    struct Case {
        const char* name;
        peer::Step step;
        std::string box;
        std::string logLine;
    } cases[] = {
        { "file version", peer::Step::Reply(FormulaSaveReply(-33)),
            "Columns or fields have changed\r\nPlease refresh Container tree before submitting "
            "new data.",
            "Error : Save Formula Grid Values - Not same file version" },
        { "not signed in", peer::Step::Reply(FormulaSaveReply(-34)), "Login Error",
            "Not Login Error : Save Formula Grid Values" },
        { "refused", peer::Step::Reply(FormulaSaveReply(-2)), "Fail saving",
            "Error : Save Formula Grid Values" },
        { "dropped mid-frame", peer::Step::Reply(FormulaSaveReply(1), peer::Fault::CloseInBody),
            "Fail saving", "Error : Save Formula Grid Values" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir logs;
        OpenLog(logs.path(), "");
        peer_.SetReply(8, 48, { c.step });
        nettest::BoxAnswerer boxes;
        FormulaSetup s;
        MakeGrid(s);
        Edit(s, QRect(0, 0, 1, 1), "4");
        s.process->Save();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.box);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
        EXPECT_EQ(nettest::ErrorLines(logs.path()), std::vector<std::string> { c.logLine });
        EXPECT_TRUE(s.process->IsModified());
        EXPECT_TRUE(s.controls.btnSaveFormulaGrid->isEnabled());
        EXPECT_EQ(s.process->ValueCell(0, 0)->GetValue(), "4");
        EXPECT_EQ(s.host.tree.nodes[0].task->ClassData, "1;5;");
    }
}

TEST_F(NetFormulaSaveTest, SilentServerCanBeCancelled) {
    nettest::BoxAnswerer boxes;
    FormulaSetup s;
    MakeGrid(s);
    Edit(s, QRect(0, 0, 1, 1), "4");
    nettest::CancelWhenAsked cancel(peer_, 1);
    s.process->Save();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Would you like to cancel?");
    EXPECT_TRUE(s.process->IsModified());
    EXPECT_EQ(s.process->ValueCell(0, 0)->GetValue(), "4");
    EXPECT_EQ(s.host.enables, 1);
}

} // namespace
