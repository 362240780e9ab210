#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/TaskUserFixture.h"
#include "tests/foundation/HandRecord.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace taskuser;
namespace hr = handrecord;

namespace {

using Calls = std::vector<std::string>;

const std::string BobBefore = Rights({ trIR });
const std::string BobEdited = Rights({ trTC, trIR });

std::string HandEntry(int32_t owner, int32_t member, uint8_t type, const std::string& rights) {
    return hr::Sub(hr::I32(owner) + hr::I32(member) + hr::U8(type) + hr::Str(rights));
}

// Walls is shown to alice, an administrator, and bob's own row has TC ticked.
class NetTaskUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenLog(logDir_.path(), "");
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, AliceNo, "alice"));
        f_.ctrl.server = { peer_.Host(), peer_.Port() };
        f_.Select(4);
        f_.process->RefreshPermissionList();
        f_.Click(f_.Find("bob", true), trTC);
        ASSERT_EQ(f_.entry(f_.Find("bob", true)).Rights, BobEdited);
        f_.detail.ClearJournal();
    }
    void TearDown() override { SetMainConnection(nullptr); }

    // The requests (8,11) the peer received on a connection.
    std::vector<peer::Packet> Saves(int connection) const {
        std::vector<peer::Packet> saves;
        for (const peer::Received& r : peer_.Journal(connection)) {
            if (r.packet && r.packet->mainCmd == 8 && r.packet->subCmd == 11) {
                saves.push_back(*r.packet);
            }
        }
        return saves;
    }
    std::string StoredBobRights() {
        const TPrjUsersList& stored = f_.ctrl.FindTask(1, 4)->Permissions;
        for (int i = 0; i < stored.Count(); ++i) {
            if (stored.GetUser(i)->MemberNo == BobNo) {
                return stored.GetUser(i)->Rights;
            }
        }
        return {};
    }

    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir logDir_;
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    UsersListFixture f_ { { AliceNo, true, { ManagersNo } } };
};

} // namespace

TEST_F(NetTaskUserTest, SubmitSendsExactlyTheOwnEntriesAndStoresThem) {
    peer_.SetResponder(8, 11, [](const peer::Packet& request) {
        return peer::Script { peer::Step::Reply(peer::ReplyTo(request, 1, std::string())) };
    });
    EXPECT_EQ(f_.process->SubmitUsers(), TTransThread::resDone);

    const auto saves = Saves(1);
    ASSERT_EQ(saves.size(), 1u);
    // The shown own rows in list order, then the entry of the user nobody knows, untouched.
    const std::string mr = Rights({ trMR });
    EXPECT_EQ(saves[0].params.value_or(""),
        hr::NamedI32("PrjNO", 1) + hr::NamedI32("TaskNO", 4) + hr::NamedI32("CNT", 4)
            + HandEntry(4, AliceNo, etUser, mr) + HandEntry(4, BobNo, etUser, BobEdited)
            + HandEntry(4, ManagersNo, etGroup, mr) + HandEntry(4, 99, etUser, mr));
    EXPECT_EQ(StoredBobRights(), BobEdited);
    EXPECT_EQ(f_.ctrl.FindTask(1, 4)->Permissions.Count(), 4);
    EXPECT_EQ(f_.Rows(),
        (std::vector<std::string> { "alice (own)", "bob (inherited)", "bob (own)",
            "carol (inherited)", "Managers (own)", "All Users (inherited)" }));
    EXPECT_EQ(f_.detail.Journal(), (Calls { "DisablePanels", "EnablePanels" }));
    EXPECT_TRUE(peer_.WaitClosed(1));
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// Reload and Submit as the user reaches them: by the tool button and by the menu item.
TEST_F(NetTaskUserTest, ReloadAndSubmitAnswerTheirButtonsAndMenuItems) {
    peer_.SetResponder(8, 11, [](const peer::Packet& request) {
        return peer::Script { peer::Step::Reply(peer::ReplyTo(request, 1, std::string())) };
    });
    using Press = std::function<void()>;
    const auto byBoth = [](QPushButton* button, QAction* item) {
        return std::vector<Press> { [button] { button->click(); }, [item] { item->trigger(); } };
    };
    for (const Press& reload : byBoth(f_.panel->btnReloadUsers, f_.panel->piReloadUsers)) {
        f_.entry(f_.Find("bob", true)).Rights = BobEdited;
        reload();
        EXPECT_EQ(f_.entry(f_.Find("bob", true)).Rights, BobBefore) << "Reload drops the edit";
    }
    const std::string submitted[] = { BobEdited, Rights({ trMR, trIR }) };
    int next = 0;
    for (const Press& submit : byBoth(f_.panel->btnSaveUsers, f_.panel->piSubmitUsers)) {
        f_.entry(f_.Find("bob", true)).Rights = submitted[next];
        submit();
        EXPECT_EQ(StoredBobRights(), submitted[next]);
        ++next;
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(NetTaskUserTest, FailedSaveKeepsTheEditAndTheStoredEntries) {
    struct Case {
        const char* name;
        int8_t status;
        peer::Fault fault;
        const char* box;
        const char* logLine;
    };
    const Case cases[] = {
        { "not signed in", -34, peer::Fault::None, "Login Error",
            "Not Login Error : SUB_PRJ_SAVE_TASK_USERS - PrjNo:1, TaskNo:4" },
        { "refused", -1, peer::Fault::None, "Fail Saving Container Users",
            "Error : SUB_PRJ_SAVE_TASK_USERS - PrjNo:1, TaskNo:4" },
        { "dropped mid-frame", 1, peer::Fault::CloseInBody, "Fail Saving Container Users",
            "Error : SUB_PRJ_SAVE_TASK_USERS - PrjNo:1, TaskNo:4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int connection = peer_.Connections();
        peer_.SetResponder(8, 11, [c](const peer::Packet& request) {
            return peer::Script { peer::Step::Reply(
                peer::ReplyTo(request, c.status, std::string()), c.fault) };
        });
        f_.detail.ClearJournal();
        EXPECT_EQ(f_.process->SubmitUsers(), TTransThread::resFailed);
        EXPECT_EQ(Saves(connection).size(), 1u);
        ASSERT_FALSE(boxes_.Boxes().empty());
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        EXPECT_EQ(boxes_.Boxes().back().caption, "Error");
        const auto lines = nettest::ErrorLines(logDir_.path());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.logLine);
        EXPECT_EQ(f_.entry(f_.Find("bob", true)).Rights, BobEdited);
        EXPECT_EQ(StoredBobRights(), BobBefore);
        EXPECT_EQ(f_.detail.Journal(), (Calls { "DisablePanels", "EnablePanels" }));
    }
}

TEST_F(NetTaskUserTest, CancelledSilentSaveReturnsTwoAndKeepsTheEdit) {
    // No answer to (8,11): the worker waits until the run is cancelled.
    nettest::CancelWhenAsked cancel(peer_, 1);
    EXPECT_EQ(f_.process->SubmitUsers(), TTransThread::resCancelled);
    EXPECT_EQ(f_.detail.Journal(), (Calls { "DisablePanels", "EnablePanels" }));
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Would you like to cancel?");
    EXPECT_EQ(f_.entry(f_.Find("bob", true)).Rights, BobEdited);
    EXPECT_EQ(StoredBobRights(), BobBefore);
    EXPECT_TRUE(peer_.WaitClosed(1));
    EXPECT_TRUE(nettest::LiveProgressWindows().empty());
}

// "Apollo" and a project of the list keep what is submitted, as a copy pasted into either
// saves its entries; a project the peer does not serve refuses.
TEST_F(NetTaskUserTest, SampleProjectsKeepTheSubmittedEntries) {
    peer::TestPeer sample;
    peer::InstallSampleProjectInfo(sample);
    TPrjUsersList entries;
    auto entry = std::make_unique<TPrjUser>();
    entry->OwnerNo = 5;
    entry->MemberNo = peer::sample::CarolNo;
    entry->EntryType = etUser;
    entry->Rights = Rights({ trGR });
    entries.Add(std::move(entry));
    const auto save = [&](int32_t prjNo, int32_t taskNo) {
        bool saved = false;
        RunTransferOnServer(
            nullptr, { sample.Host(), sample.Port() }, "Save Users",
            [&](TSockThread* t) {
                if (ConnectWorker(t)) {
                    TStreamData scratch;
                    saved = SaveTaskUsers(prjNo, taskNo, entries, scratch, t);
                    t->Disconnect();
                }
            },
            {}, {}, nullptr);
        return saved;
    };
    // The entries of container 5 as the project's load gives them.
    const auto onFive = [&](int32_t prjNo) {
        TSockClient client(sample.Host(), sample.Port());
        EXPECT_TRUE(client.Connect());
        TCmdPacket request;
        request.Init(8, 2);
        request.GetParams().WriteIntegerByName(prjNo, "PRJNO");
        EXPECT_EQ(client.SendPacket(request), 1);
        TCmdPacket reply;
        client.ReceivePacket(reply);
        plat::MemoryStream tasks;
        reply.GetParams().ReadStreamByName(tasks, "TASKS");
        TStreamData info(tasks);
        plat::MemoryStream users;
        info.ReadStreamByName(users, "USERS");
        TStreamData list(users);
        list.ReadIntegerByName("CNT");
        std::vector<std::string> found;
        while (!list.AtEnd()) {
            TPrjUser e;
            e.ReadFromStream(list);
            if (e.OwnerNo == 5) {
                found.push_back(std::to_string(e.MemberNo) + " " + e.Rights);
            }
        }
        return found;
    };
    for (const int32_t prjNo : { peer::sample::ApolloPrjNo, 41 }) {
        SCOPED_TRACE(prjNo);
        onFive(prjNo); // opened, as the paste's window has it
        EXPECT_TRUE(save(prjNo, 5));
        EXPECT_FALSE(save(prjNo, 6)) << "entries of another container are refused";
        EXPECT_EQ(onFive(prjNo),
            (std::vector<std::string> {
                std::to_string(peer::sample::CarolNo) + " " + Rights({ trGR }) }));
    }
    EXPECT_FALSE(save(9999, 5));
}

TEST_F(NetTaskUserTest, RowsOfAnotherContainerAreNeverSubmitted) {
    // Build became current while the list still shows Walls.
    f_.Select(2);
    const int connections = peer_.Connections();
    EXPECT_EQ(f_.process->SubmitUsers(), TTransThread::resFailed);
    EXPECT_EQ(peer_.Connections(), connections);
    EXPECT_EQ(f_.Rows(), (std::vector<std::string> { "All Users (inherited)" }));
    EXPECT_EQ(StoredBobRights(), BobBefore);
}
