/*
 * Drives the task history panel against a test peer, then checks what the widgets show and which
 * delete packets the peer received. The fixture gives the panel a fake task window, which supplies
 * the selected task and the server address, and recording roles that log its calls. A test selects
 * a task, calls LoadHistory, and only then ticks, searches or deletes, since those work on the
 * loaded table. Sent deletes are read back from the peer's own journal, so the assertions cover
 * what went over the connection. One plain test checks the rule for choosing what to delete
 * without any connection.
 */
#include "client/detail/srcTaskHistory.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcCtrl.h"
#include "document/RVTable.h"
#include "document/RichView.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjData.h"
#include "platform/ui/FindOptions.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/RichViewFormats.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/peer/PeerCodec.h"
#include "tests/peer/SampleHistory.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The task-tree window of the tests: one selected container of Apollo on the peer.
class HistoryCtrl : public TfrmCtrl {
public:
    // Both project numbers start equal; Select later changes only PrjNo, so a test can aim at
    // another project while MainPrjNo stays on Apollo.
    HistoryCtrl() { service_.PrjNo = service_.MainPrjNo = peer::sample::ApolloPrjNo; }
    // Returns null until Select has been called, and again after Unselect. The pointer refers to a
    // member, so it stays valid as long as this window does.
    TTaskBase* GetSelectedTask() override { return selected_ ? &task_ : nullptr; }
    void GetPrjSvrInfo(TSvrInfo& server) override { server = server_; }

    void Select(int32_t taskNo, int32_t prjNo = peer::sample::ApolloPrjNo) {
        service_.PrjNo = prjNo;
        task_.No = taskNo;
        selected_ = true;
    }
    void Unselect() { selected_ = false; }
    // Public so that a test can redirect the panel to another peer after SetUp has filled in the
    // default one.
    TSvrInfo server_;

private:
    TPrjSvc service_;
    // Built with the address of service_, which is therefore declared before it.
    TTaskInfo task_ { &service_ };
    bool selected_ = false;
};

struct SentDelete {
    bool all = false;
    // Stays empty when the packet had no CNT field, which a test can thus tell apart from a count
    // of zero.
    std::optional<int64_t> cnt;
    std::vector<int64_t> numbers;
};

class NetTaskHistory : public ::testing::Test {
protected:
    void SetUp() override {
        ClientConfig = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->IsAdmin = true;
        peer::InstallSampleHistory(peer_);
        // A fatal failure here leaves SetUp before history_ is made. The test body is then
        // skipped, but TearDown still runs, and resetting the null history_ does no harm.
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, 1));
        ctrl_.server_ = { peer_.Host(), peer_.Port() };
        roles_.ctrlForm = &ctrl_;
        // Made last, because the roles handed to it must already point at ctrl_.
        history_ = std::make_unique<TTaskHistoryProcess>(roles_, &tools_, &body_);
    }
    void TearDown() override {
        // The panel goes first, while the main connection, the configuration and the widgets it
        // was given still exist.
        history_.reset();
        SetMainConnection(nullptr);
        ClientConfig.reset();
        OpenLog("", "");
    }

    // The deletes the peer received, in order.
    std::vector<SentDelete> Deletes() const {
        std::vector<SentDelete> out;
        // Looks through every connection, so a delete is found whichever one carried it. The
        // result is ordered by connection first, then by arrival within each.
        for (int c = 0; c < peer_.Connections(); ++c) {
            for (const peer::Received& r : peer_.Journal(c)) {
                if (!r.packet || r.packet->mainCmd != 8 || r.packet->subCmd != 54) {
                    continue;
                }
                const auto fields = peer::ParseRecord(r.packet->params.value_or(std::string()));
                SentDelete d;
                // The ticked numbers are the untagged fields that follow CNT, so untagged fields
                // before it are ignored. A record with CNT 2, then 102 and 111, gives cnt 2 and
                // numbers { 102, 111 }.
                bool afterCnt = false;
                for (const peer::Field& f : *fields) {
                    if (f.name == "ALL") {
                        d.all = f.AsInt() != 0;
                    } else if (f.name == "CNT") {
                        d.cnt = f.AsInt();
                        afterCnt = true;
                    } else if (afterCnt && f.tagKind == 0) {
                        d.numbers.push_back(f.AsInt());
                    }
                }
                out.push_back(d);
            }
        }
        return out;
    }

    std::vector<TRichView::CheckBoxState> Boxes() const { return history_->rvTaskHistory->CheckBoxes(); }
    // Gives -1 unless the document holds exactly one item and that item is a table. An empty
    // history gives 1, for the header row, so the two results can't be confused.
    int TableRows() const {
        const TCustomRVData& data = history_->rvTaskHistory->Model().RVData;
        if (data.ItemCount() != 1) {
            return -1;
        }
        const auto* table = dynamic_cast<const TRVTableItemInfo*>(&data.Item(0));
        return table ? table->RowCount() : -1;
    }

    testsupport::TempDir dir_;
    nettest::Watchdog watchdog_ { 60 };
    nettest::BoxAnswerer boxes_;
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    HistoryCtrl ctrl_;
    RecordingDetailRoles roles_;
    QWidget tools_;
    QWidget body_;
    std::unique_ptr<TTaskHistoryProcess> history_;
};

// Clicks the index-th check box of the view where it is drawn.
void ClickBox(TRichView& view, int index) {
    int seen = 0;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().intProperty(plat::rvpObjectKind) != plat::kCheckBoxKind || seen++ != index) {
                continue;
            }
            QTextCursor at(view.document());
            at.setPosition(f.position());
            view.setTextCursor(at);
            // Must come before cursorRect, whose result is in viewport coordinates and shifts when
            // the view scrolls.
            view.ensureCursorVisible();
            const QRect r = view.cursorRect(at);
            // The rectangle is that of the caret just before the box, so the click is moved 8
            // pixels right to land on the box itself.
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
            return;
        }
    }
    ADD_FAILURE() << "no check box " << index;
}

} // namespace

TEST(TaskHistoryRules, WhatADeleteSends) {
    using Boxes = std::vector<std::pair<std::string, bool>>;
    struct Case {
        const char* name;
        Boxes boxes;
        int count;
        bool all;
        std::vector<int32_t> numbers;
    };
    // All needs as many usable ticked numbers as the count. One ticked box out of a count of 2
    // sends just { 7 }. The caption "x" yields no number, so although both boxes are ticked, All
    // stays false and only 5 is sent.
    const Case cases[] = {
        { "all ticked", { { "7", true }, { "9", true } }, 2, true, {} },
        { "some ticked, in table order", { { "9", true }, { "3", false }, { "4", true } }, 3, false, { 9, 4 } },
        { "none ticked", { { "7", false } }, 1, false, {} },
        { "all the boxes but fewer than the count", { { "7", true } }, 2, false, { 7 } },
        { "a caption that is no number", { { "x", true }, { "5", true } }, 2, false, { 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THistoryDeletion d = HistoryDeletion(c.boxes, c.count);
        EXPECT_EQ(d.All, c.all);
        EXPECT_EQ(d.Numbers, c.numbers);
    }
}

TEST_F(NetTaskHistory, AnEmptyHistoryShowsTheHeaderRowAndDisablesTheButtons) {
    ctrl_.Select(peer::sample::EmptyHistoryTaskNo);
    history_->LoadHistory();
    EXPECT_EQ(history_->LastRunResult(), 0);
    EXPECT_EQ(TableRows(), 1);
    EXPECT_EQ(history_->lblHistoryCount->text(), "Total:0");
    EXPECT_FALSE(history_->btnDelTaskHistory->isEnabled());
    EXPECT_FALSE(history_->btnTaskLogCheckBox->isEnabled());
    EXPECT_FALSE(history_->btnFindTaskHistory->isEnabled());
    // The exact journal proves that the panels were disabled once, then enabled again, with no
    // other role called.
    EXPECT_EQ(roles_.Journal(), (std::vector<std::string> { "DisablePanels", "EnablePanels" }));
}

TEST_F(NetTaskHistory, ListsTheEntriesWithTheirNumbersAndFindsText) {
    ctrl_.Select(5);
    history_->LoadHistory();
    // One row more than the entries, for the header.
    EXPECT_EQ(TableRows(), peer::sample::HistoryEntries + 1);
    EXPECT_EQ(history_->lblHistoryCount->text(), QString("Total:%1").arg(peer::sample::HistoryEntries));
    EXPECT_TRUE(history_->btnDelTaskHistory->isEnabled());
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), size_t(peer::sample::HistoryEntries));
    EXPECT_EQ(boxes.front().Caption, "100");
    EXPECT_EQ(boxes.back().Caption, "111");
    const QString text = history_->rvTaskHistory->toPlainText();
    EXPECT_TRUE(text.contains("01/Mar/24 09:00:00")) << text.toStdString();
    EXPECT_TRUE(text.contains("State: In progress"));

    history_->FindText("change 12", frDown);
    EXPECT_EQ(history_->rvTaskHistory->textCursor().selectedText(), "change 12");
    // No message so far, so the single box counted after the next search must come from the failed
    // one.
    EXPECT_TRUE(boxes_.Boxes().empty());
    history_->FindText("no such words", frDown);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Cannot Find!");
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Find");
}

TEST_F(NetTaskHistory, AFailedLoadShowsNoTable) {
    ctrl_.Select(5, 77); // a project the peer refuses
    history_->LoadHistory();
    EXPECT_EQ(history_->LastRunResult(), 1);
    // A failed load leaves the document without any item, unlike an empty history, which still has
    // its header table.
    EXPECT_EQ(history_->rvTaskHistory->Model().RVData.ItemCount(), 0);
    EXPECT_EQ(history_->lblHistoryCount->text(), "Total:0");
    EXPECT_FALSE(history_->btnTaskLogCheckBox->isEnabled());
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Loading Fail");
}

TEST_F(NetTaskHistory, DeletesSendAllOrTheTickedNumbers) {
    ctrl_.Select(5);
    history_->LoadHistory();
    history_->DeleteChecked(); // none ticked: nothing asked, nothing sent
    EXPECT_TRUE(Deletes().empty());
    EXPECT_TRUE(boxes_.Boxes().empty());

    history_->ToggleChecks(); // all ticked
    history_->DeleteChecked();
    ASSERT_EQ(Deletes().size(), 1u);
    EXPECT_TRUE(Deletes()[0].all);
    // Deleting everything sends the ALL flag without a CNT field.
    EXPECT_FALSE(Deletes()[0].cnt);
    EXPECT_EQ(history_->Count(), 0); // reloaded: the peer deleted them all
}

TEST_F(NetTaskHistory, SomeTickedSendsTheirNumbersInTableOrder) {
    ctrl_.Select(6);
    history_->LoadHistory();
    TRichView* view = history_->rvTaskHistory;
    body_.resize(700, 1600);
    // The view has to be laid out and on screen before the clicks, because ClickBox takes its
    // position from the drawn geometry.
    body_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&body_));
    // Click the boxes of the last and the third entry, in that order.
    for (int index : { peer::sample::HistoryEntries - 1, 2 }) {
        ClickBox(*view, index);
    }
    const auto boxes = Boxes();
    // Confirms that both clicks landed, so a missed click stops the test here and isn't mistaken
    // for a wrong delete.
    ASSERT_TRUE(boxes[2].Checked);
    ASSERT_TRUE(boxes.back().Checked);
    history_->DeleteChecked();
    ASSERT_EQ(Deletes().size(), 1u);
    EXPECT_FALSE(Deletes()[0].all);
    EXPECT_EQ(Deletes()[0].cnt, 2);
    // Entry 111 was clicked first, yet 102 comes first: the numbers follow the table, not the
    // order of clicking.
    EXPECT_EQ(Deletes()[0].numbers, (std::vector<int64_t> { 102, 111 }));
    EXPECT_EQ(history_->Count(), peer::sample::HistoryEntries - 2);
}

TEST_F(NetTaskHistory, ANonAdministratorsDeleteDoesNothing) {
    ClientConfig->IsAdmin = false;
    ctrl_.Select(5);
    history_->LoadHistory();
    EXPECT_FALSE(history_->btnDelTaskHistory->isEnabled());
    // Ticks the boxes so that an empty selection can't be the reason nothing is sent.
    history_->ToggleChecks();
    history_->DeleteChecked();
    EXPECT_TRUE(Deletes().empty());
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(NetTaskHistory, ASilentPeerCancelledReturnsTwo) {
    peer::TestPeer silent; // answers nothing
    // Replaces the address set in SetUp; the main connection still belongs to peer_.
    ctrl_.server_ = { silent.Host(), silent.Port() };
    ctrl_.Select(5);
    // Set up before LoadHistory, which doesn't return until the wait for the silent peer has been
    // cancelled.
    nettest::CancelWhenAsked cancel(silent, 0);
    history_->LoadHistory();
    // The third outcome, next to 0 for a successful load and 1 for a failed one.
    EXPECT_EQ(history_->LastRunResult(), 2);
    EXPECT_EQ(history_->rvTaskHistory->Model().RVData.ItemCount(), 0);
    EXPECT_EQ(history_->lblHistoryCount->text(), "Total:0");
}
