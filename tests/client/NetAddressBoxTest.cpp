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

#include <gtest/gtest.h>

namespace {

class NetAddressBoxTest : public MainWindowFixture {
protected:
    std::unique_ptr<TfrmMain> SignedInWindow() {
        auto store = std::make_shared<peer::ProjectStore>();
        peer::InstallSampleContainerLookup(server_, store);
        peer::InstallSampleHistory(server_);
        peer::InstallSampleProjectLookup(server_, noRepository_.Port());
        auto logs = std::make_shared<peer::LogStore>();
        peer::InstallSampleLogs(server_, logs);
        peer::InstallSampleLogEdits(server_, logs);
        peer::InstallSampleProjectInfo(server_, store, {}, logs);
        peer::InstallSampleSearch(server_, {}, logs);
        auto window = makeWindow();
        useProgramDetailWindows(*window);
        signIn(*window);
        window->show();
        return window;
    }

    // Typed into the main window's box and sent with Enter, as a person does.
    static void Type(TfrmMain& window, const QString& address) {
        QApplication::setActiveWindow(&window);
        QTest::mouseClick(window.cbAddress->lineEdit(), Qt::LeftButton);
        window.cbAddress->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), address);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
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
    Type(*window, QStringLiteral("1.P1"));
    ASSERT_EQ(window->DetailViews().size(), 1u);
    TfrmDetail* apollo = Detail(window->DetailViews()[0]);
    ASSERT_NE(apollo, nullptr);
    const QString apolloPlace = Boxes(*apollo);
    EXPECT_TRUE(apolloPlace.startsWith(QStringLiteral("wqn:\\1."))) << apolloPlace.toStdString();

    Type(*window, QStringLiteral("1.P2"));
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

} // namespace
