#include "platform/ui/ToolRow.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The buttons stand in the order of the actions, wherever one was put in, and a row too
// narrow for them goes on in a further row instead of hiding the last.
TEST(GuiToolRow, ButtonsKeepTheActionsOrderAndWrapInsteadOfHiding) {
    plat::ToolRow row(QStringLiteral("Main"));
    std::vector<std::unique_ptr<QAction>> actions;
    for (const char* text : { "Insert Column Left", "Insert Column Right", "Delete Table" }) {
        actions.push_back(std::make_unique<QAction>(QString::fromLatin1(text)));
        row.addAction(actions.back().get());
    }
    QAction first(QStringLiteral("New"));
    row.insertAction(actions[0].get(), &first);
    QAction* label = row.insertWidget(actions[2].get(), new QLabel(QStringLiteral("Go")));
    const QList<QAction*> order = row.actions();
    ASSERT_EQ(order.size(), 5);
    EXPECT_EQ(order[0], &first);
    EXPECT_EQ(order[3], label);
    EXPECT_EQ(qobject_cast<QToolButton*>(row.widgetForAction(&first))->defaultAction(), &first);
    EXPECT_NE(qobject_cast<QLabel*>(row.widgetForAction(label)), nullptr);

    const int oneRow = row.sizeHint().height();
    row.resize(row.sizeHint().width() / 2, row.heightForWidth(row.sizeHint().width() / 2));
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    EXPECT_GT(row.height(), oneRow);
    for (QAction* action : order) {
        QWidget* w = row.widgetForAction(action);
        EXPECT_TRUE(w->isVisible()) << action->text().toStdString();
        EXPECT_TRUE(row.rect().contains(w->geometry())) << action->text().toStdString();
    }
    // Out of sight while its action is hidden, and gone with the action.
    actions[1]->setVisible(false);
    EXPECT_FALSE(row.widgetForAction(actions[1].get())->isVisible());
    row.removeAction(actions[1].get());
    EXPECT_EQ(row.widgetForAction(actions[1].get()), nullptr);
}

} // namespace
