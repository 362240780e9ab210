// The address boxes of the main, detail and task-tree windows as a person uses them against
// the sample server: typed addresses with Enter, the strip of opened windows, new windows.
#include "client/detail/srcDetailForm.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/tasks/srcCtrl.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/PeerPropertyChanges.h"
#include "tests/peer/PeerSearchResult.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleHistory.h"
#include "tests/peer/SampleLogEdits.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class NetAddressBoxTest : public MainWindowFixture {
protected:
    std::unique_ptr<TfrmMain> SignedInWindow() {
        serveSampleProjects(noRepository_.Port());
        auto window = makeWindow();
        useProgramDetailWindows(*window);
        signIn(*window);
        window->show();
        return window;
    }

    static TfrmDetail* Detail(TDetailView* view) {
        return view ? qobject_cast<TfrmDetail*>(view->Window()) : nullptr;
    }
    static QString Boxes(TfrmDetail& detail) {
        return detail.cbAddress->currentText() + " | "
            + detail.GetCtrlForm()->cbAddress->currentText();
    }

    nettest::Watchdog watchdog_ { 120 };
    nettest::BoxAnswerer boxes_;
    peer::RefusingPort noRepository_;
};

TEST_F(NetAddressBoxTest, EachWindowsBoxesShowItsOwnPlace) {
    auto window = SignedInWindow();
    ASSERT_EQ(window->MainSock()->State(), 3);
    typeAddress(*window, QStringLiteral("1.P1"));
    ASSERT_EQ(window->DetailViews().size(), 1u);
    TfrmDetail* apollo = Detail(window->DetailViews()[0]);
    ASSERT_NE(apollo, nullptr);
    const QString apolloPlace = Boxes(*apollo);
    EXPECT_TRUE(apolloPlace.startsWith(QStringLiteral("wqn:\\1."))) << apolloPlace.toStdString();

    typeAddress(*window, QStringLiteral("1.P2"));
    ASSERT_EQ(window->DetailViews().size(), 2u);
    TfrmDetail* lander = Detail(window->DetailViews()[1]);
    ASSERT_NE(lander, nullptr);
    const QString landerPlace = Boxes(*lander);
    ASSERT_NE(landerPlace, apolloPlace);

    // Back to Apollo through the tab of Lander's strip.
    int tab = -1;
    QString tabs;
    for (int i = 0; i < lander->tsProjects->count(); ++i) {
        tabs += lander->tsProjects->tabText(i) + "; ";
        if (lander->tsProjects->tabText(i).trimmed().startsWith(QStringLiteral("Apollo ("))) {
            tab = i;
        }
    }
    ASSERT_GE(tab, 0) << tabs.toStdString();
    QTest::mouseClick(lander->tsProjects, Qt::LeftButton, {}, lander->tsProjects->tabRect(tab).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return apollo->isVisible(); }, 10000));
    EXPECT_EQ(Boxes(*apollo).toStdString(), apolloPlace.toStdString());
    EXPECT_EQ(Boxes(*lander).toStdString(), landerPlace.toStdString());

    // A new search window has no place yet: its boxes name none of the others.
    TfrmDetail* search = Detail(window->OpenSearchView());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(Boxes(*search).toStdString(), " | ");
    // Their lists still hold the addresses visited.
    EXPECT_GE(search->cbAddress->count(), 2);
}

// Reached through the box, a log is shown and both boxes name it; a plain click on another
// log shows that one, and both boxes name it instead, so that a copied address or Back
// reaches the log the person read.
TEST_F(NetAddressBoxTest, BothBoxesNameTheLogTheListShows) {
    auto window = SignedInWindow();
    ASSERT_EQ(window->MainSock()->State(), 3);
    typeAddress(*window, QStringLiteral("1.3\\40"));
    ASSERT_EQ(window->DetailViews().size(), 1u);
    TfrmDetail* detail = Detail(window->DetailViews()[0]);
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->isVisible(); }, 10000));
    const QString reached = Boxes(*detail);
    EXPECT_TRUE(reached.startsWith(QStringLiteral("wqn:\\1.3\\40 |"))) << reached.toStdString();

    auto* logs = qobject_cast<QTreeWidget*>(detail->LogList());
    ASSERT_NE(logs, nullptr);
    QTreeWidgetItem* other = nullptr;
    for (int i = 0; i < logs->topLevelItemCount() && !other; ++i) {
        QTreeWidgetItem* item = logs->topLevelItem(i);
        other = item->text(1) == QStringLiteral("38") ? item : nullptr;
    }
    ASSERT_NE(other, nullptr);
    logs->scrollToItem(other);
    QTest::mouseClick(logs->viewport(), Qt::LeftButton, {}, logs->visualItemRect(other).center());
    EXPECT_EQ(Boxes(*detail).toStdString(), "wqn:\\1.3\\38 | wqn:\\1.3\\38");
}

} // namespace
