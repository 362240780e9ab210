/*
 * Builds the widgets of the container users list: a row of tool buttons above the list, and the
 * popup menu with its actions. The constructor creates everything once and connects just the
 * opening of the popup, so buttons and menu items do nothing until a controller connects to the
 * public pointers. The right columns follow TaskRightCount and take their texts from
 * TaskPermissionNames.
 */
#include "client/detail/srcTaskUserPanel.h"

#include "client/detail/srcTaskUserRules.h"
#include "client/detail/srcUserListView.h"
#include "client/session/srcErrMsgBox.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int NameWidth = 200;
constexpr int TypeWidth = 60;
constexpr int RightWidth = 26;

} // namespace

TTaskUsersPanel::TTaskUsersPanel(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pnlPermissionList"));
    btnSaveUsers = new QPushButton(QStringLiteral("Submit Users"), this);
    btnAddUsers = new QPushButton(QStringLiteral("Add Users"), this);
    btnDelUsers = new QPushButton(QStringLiteral("Delete Users"), this);
    btnReloadUsers = new QPushButton(QStringLiteral("Reload"), this);

    lvUsers = new TUserListView(this);
    lvUsers->setColumnCount(UserListColumnCount);
    QStringList captions { QStringLiteral("Name"), QStringLiteral("Type") };
    // TaskPermissionNames holds two texts per right, the caption first and the hint after it.
    // Right 3 takes its caption from index 6 and its hint from index 7, and is shown in column
    // ucFirstRight + 3 = 5.
    for (int right = 0; right < TaskRightCount; ++right) {
        captions << QString::fromLatin1(TaskPermissionNames[2 * right]);
    }
    lvUsers->setHeaderLabels(captions);
    for (int right = 0; right < TaskRightCount; ++right) {
        lvUsers->headerItem()->setToolTip(
            ucFirstRight + right, QString::fromLatin1(TaskPermissionNames[2 * right + 1]));
        lvUsers->headerItem()->setTextAlignment(ucFirstRight + right, Qt::AlignCenter);
    }
    QHeaderView* header = lvUsers->header();
    // Otherwise the last right column would take up all the spare width instead of RightWidth.
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->resizeSection(ucName, NameWidth);
    header->resizeSection(ucType, TypeWidth);
    for (int column = ucFirstRight; column < UserListColumnCount; ++column) {
        header->resizeSection(column, RightWidth);
    }

    popUsers = new QMenu(this);
    const auto item
        = [this](const char* text) { return popUsers->addAction(QString::fromLatin1(text)); };
    piAddUsers = item("Add...");
    piDelUsers = item("Delete");
    // The shortcut fires only while the list or a child of it has the focus. For that the action
    // must also belong to the list, not to the popup alone.
    piDelUsers->setShortcut(QKeySequence::Delete);
    piDelUsers->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    lvUsers->addAction(piDelUsers);
    popUsers->addSeparator();
    piSetOverRuleGroup = item("Overrule");
    piSetOverRuleGroup->setCheckable(true);
    popUsers->addSeparator();
    piDefaultRolePermission = item("Default Role");
    piOwnerRolePermission = item("Owner Role");
    piCheckAllPermission = item("Check All");
    piUncheckAllPermission = item("Uncheck All");
    popUsers->addSeparator();
    piCopyPermission = item("Copy");
    piPastePermission = item("Paste");
    piPastePermission->setEnabled(false);
    popUsers->addSeparator();
    piSubmitUsers = item("Submit");
    piReloadUsers = item("Reload");
    piSelectAllUsers = item("Select All");
    // The signal gives the point in viewport coordinates, so the viewport maps it; the list itself
    // would be off by the height of the header.
    lvUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvUsers, &QWidget::customContextMenuRequested, this,
        [this](QPoint pos) { popUsers->popup(lvUsers->viewport()->mapToGlobal(pos)); });

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : { btnSaveUsers, btnAddUsers, btnDelUsers, btnReloadUsers }) {
        tools->addWidget(button);
    }
    tools->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(tools);
    layout->addWidget(lvUsers, 1);
}

// A height of 600 gives 600 - 297 = 303, and 200 gives 0 instead of a negative height. A hidden
// panel keeps its old height, so it has to be fitted again once it is shown.
void TTaskUsersPanel::FitToTab(int tabHeight) {
    if (!isHidden()) {
        setFixedHeight(std::max(0, tabHeight - TabHeightLeft));
    }
}
