// The windows at their default sizes on a first start show the texts those sizes are made
// for: the sizes are the form font's pixels, and the test's own font is another.
#include "client/detail/srcDetailForm.h"
#include "client/detail/srcPrjTaskLog.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/messaging/srcBuddy.h"
#include "client/messaging/srcChat.h"
#include "client/messaging/srcChatText.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/tasks/srcTaskControl.h"
#include "foundation/MessengerTree.h"
#include "platform/ui/FormScale.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/SampleRepository.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One text that a size is made to show, and the room the window gives it.
struct Fit {
    std::string what;
    int room = 0;
    int needed = 0;
};

int Advance(const QWidget& widget, const QString& text, bool bold = false) {
    QFont font = widget.font();
    font.setBold(bold);
    return QFontMetrics(font).horizontalAdvance(text);
}

class NetFormTextTest : public MainWindowFixture {
protected:
    // A first start (no "Position.cfg"), alice signed in, Apollo's container 3 opened from the
    // address box as a person does, and the Milestones category's members loaded.
    void SetUp() override {
        serveSampleProjects(noRepository_.Port());
        window_ = makeWindow();
        useProgramDetailWindows(*window_);
        signIn(*window_);
        window_->show();
        typeAddress(*window_, QStringLiteral("1.3"));
        ASSERT_EQ(window_->DetailViews().size(), 1u);
        detail_ = qobject_cast<TfrmDetail*>(window_->DetailViews()[0]->Window());
        ASSERT_NE(detail_, nullptr);
        ctrl_ = dynamic_cast<TfrmTaskControl*>(detail_->GetCtrlForm());
        ASSERT_NE(ctrl_, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !lblLogDate()->text().isEmpty(); }, testsupport::kHangGuardMs));
        QTreeWidgetItem* milestones = ctrl_->PublicNode()->child(0);
        ASSERT_NE(milestones, nullptr);
        ctrl_->LoadCategoryContainers(
            nullptr, "Loading...", false, TfrmTaskControl::CategoryOf(milestones));
        ASSERT_EQ(milestones->text(0), QStringLiteral("Milestones (3)"));
        QApplication::processEvents();
    }

    QLabel* lblLogDate() const {
        return detail_->LogsProc
            ? static_cast<TTaskLogProcess*>(detail_->LogsProc.get())->lblLogDate
            : nullptr;
    }

    // Every text the windows' sizes are made for, with the room each is given.
    std::vector<Fit> Fits() {
        std::vector<Fit> fits;
        // The main window's console tabs, all three at their full width.
        QTabBar* tabs = window_->tsConsole;
        fits.push_back({ "console tabs", tabs->width(), tabs->sizeHint().width() });
        // The project list's Status column, its texts centred with 3 pixels either side.
        QTreeWidget* projects = window_->lvPrjList;
        for (const QString& status : { QStringLiteral("Enabled"), QStringLiteral("Disabled") }) {
            fits.push_back({ "project status " + status.toStdString(), projects->columnWidth(1),
                Advance(*projects, status) + 6 });
        }
        // The project window's categories beside its tree.
        QTreeWidget* categories = ctrl_->tvCategory;
        fits.push_back({ "categories", categories->viewport()->width(),
            static_cast<QAbstractItemView*>(categories)->sizeHintForColumn(0) });
        // The detail window's preview line and the log list's dates, bold for an unread log.
        QLabel* date = lblLogDate();
        fits.push_back({ "preview dates", date->width(), Advance(*date, date->text()) });
        QTreeWidget* logs = static_cast<TTaskLogProcess*>(detail_->LogsProc.get())->lvLogs;
        fits.push_back({ "log date column", logs->columnWidth(3),
            Advance(*logs, QStringLiteral("09/Apr/24 16:08:00"), true) + 6 });
        return fits;
    }

    nettest::Watchdog watchdog_ { 120 };
    nettest::BoxAnswerer boxAnswers_;
    peer::RefusingPort noRepository_;
    std::unique_ptr<TfrmMain> window_;
    TfrmDetail* detail_ = nullptr;
    TfrmTaskControl* ctrl_ = nullptr;
};

TEST_F(NetFormTextTest, DefaultSizesShowTheirTextsWhole) {
    for (const Fit& fit : Fits()) {
        EXPECT_GE(fit.room, fit.needed) << fit.what;
    }
}

// The conversation window's caption for three people stands whole in its title bar.
TEST(GuiFormText, TheConversationTitleStandsWhole) {
    QTreeWidget userView;
    QTreeWidget contactView;
    TMessengerTree users(userView);
    TMyBuddyTree contacts(contactView, users);
    TBuddyProc buddies(contacts, users);
    TfrmChat chat(buddies);
    chat.setWindowTitle(QString::fromStdString(ChatCaption({ "alice", "bob", "carol" }, 0)));
    EXPECT_GE(chat.width(), plat::TitleBarWidth(chat)) << chat.windowTitle().toStdString();
}

} // namespace
