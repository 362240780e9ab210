#pragma once

// alice's favourites tree signed in against the test peer's favourites store: the tree is
// filled by a real change check, editing jobs run on connections of their own, worker boxes
// are answered and the error log kept.

#include "client/favourites/srcAddFavourite.h"
#include "client/favourites/srcFavouriteProc.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcInput.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/TaskIcons.h"
#include "tests/client/FakeFavouriteWindow.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/WhenShown.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleFavourites.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace favtest {

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    return plat::WaitPumping(done, timeoutMs);
}

using uitest::WhenShown;

// Types the value into the next input dialog and presses OK.
[[nodiscard]] inline std::unique_ptr<WhenShown<TfrmInput>> AnswerInput(const QString& value) {
    return std::make_unique<WhenShown<TfrmInput>>([value](TfrmInput* input) {
        input->edtValue->setText(value);
        input->btnOk->click();
    });
}

class FavouriteSession : public ::testing::Test {
protected:
    FavouriteSession() {
        EXPECT_TRUE(nettest::ConnectMain(main_, peer_, peer::sample::AliceNo, "alice"));
        OpenLog(logs_.path(), "");
        window_.login = { peer::sample::AliceNo, true, {} };
        window_.send = [this](TCmdPacket& packet) { return main_->SendPacket(packet) == trOk; };
        tree_.resize(300, 400);
        proc_ = std::make_unique<TFavouriteProc>(
            TFavouriteControls { &tree_, &history_, &myTasks_, &icons_, &panel_ }, window_,
            config_);
    }
    ~FavouriteSession() override {
        proc_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMainConnection(nullptr);
        OpenLog("", "");
    }

    // A change check and its answer, as the timer would bring it.
    void Refresh() {
        proc_->CheckChanges(true);
        TCmdPacket push;
        ASSERT_EQ(main_->ReceivePacket(push), trOk);
        proc_->HandleChangeCheckReply(push);
    }

    static bool Settle() {
        return WaitUntil([] { return nettest::LiveProgressWindows().empty(); });
    }

    // The texts of the tree in order, two spaces a level; change entries left out.
    std::vector<std::string> Outline() const {
        std::vector<std::string> lines;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree_)); *it; ++it) {
            const auto* node = static_cast<TFavouriteItem*>(*it);
            if (node->Level() != flChange) {
                lines.push_back(
                    std::string(size_t(node->Level()) * 2, ' ') + node->text(0).toStdString());
            }
        }
        return lines;
    }

    TFavouriteItem* Node(const std::string& text, int level) const {
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree_)); *it; ++it) {
            auto* node = static_cast<TFavouriteItem*>(*it);
            if (node->Level() == level && node->text(0).toStdString() == text) {
                return node;
            }
        }
        return nullptr;
    }

    void Select(const std::vector<TFavouriteItem*>& nodes) {
        tree_.clearSelection();
        for (TFavouriteItem* node : nodes) {
            tree_.setCurrentItem(node, 0, QItemSelectionModel::Select);
        }
    }

    // The parameter records of the requests (3, sub), in order.
    std::vector<std::string> Requests(uint16_t sub) const {
        std::vector<std::string> found;
        for (int c = 0; c < peer_.Connections(); ++c) {
            for (const auto& r : peer_.Journal(c)) {
                if (r.packet && r.packet->mainCmd == 3 && r.packet->subCmd == sub) {
                    found.push_back(r.packet->params.value_or(""));
                }
            }
        }
        return found;
    }

    std::vector<std::string> WorkerBoxes() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes_.Boxes()) {
            texts.push_back(box.caption + ": " + box.text);
        }
        return texts;
    }

    std::vector<std::string> ErrorLines() const { return nettest::ErrorLines(logs_.path()); }

    nettest::Watchdog watchdog_ { 120 };
    testsupport::TempDir logs_;
    peer::TestPeer peer_;
    std::shared_ptr<peer::FavouriteStore> store_ = peer::InstallSampleFavourites(peer_);
    std::unique_ptr<TSockClient> main_;
    QWidget panel_;
    QTreeWidget tree_ { &panel_ };
    QTreeWidget history_;
    QTreeWidget myTasks_;
    plat::ImageList icons_ = plat::MakeTaskIconList();
    FakeFavouriteWindow window_;
    TClientConfig config_;
    std::unique_ptr<TFavouriteProc> proc_;
    nettest::BoxAnswerer boxes_;
};

} // namespace favtest
