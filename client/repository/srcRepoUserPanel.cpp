#include "client/repository/srcRepoUserPanel.h"

#include "client/detail/srcUserListView.h"
#include "client/repository/srcRepoClientData.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/session/srcErrMsgBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace {

// The own-rights rows: the codes with an empty row after MD and after CR.
constexpr std::array<int, 11> OwnRows { rpCD, rpMD, -1, rpRF, rpAF, rpWF, rpMF, rpCR, -1, rpIP, rpGR };

} // namespace

int RepoCodeOfColumn(int column) {
    return column >= 2 && column < RepoUserColumnCount ? column - 2 : -1;
}

TRepoPermissionPanel::TRepoPermissionPanel(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lvMyRepoPermit = new QTreeWidget(this);
    lvMyRepoPermit->setRootIsDecorated(false);
    lvMyRepoPermit->setHeaderLabels(
        { QStringLiteral("Symbol"), QStringLiteral("Description"), QStringLiteral("Value") });
    lvMyRepoPermit->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    lvMyRepoPermit->setColumnWidth(1, 320);
    for (const int code : OwnRows) {
        auto* row = new QTreeWidgetItem(lvMyRepoPermit);
        if (code >= 0) {
            row->setText(0, QString::fromLatin1(RepoPermissionNames[2 * code]));
            row->setText(1, QString::fromLatin1(RepoPermissionNames[2 * code + 1]));
            row->setTextAlignment(2, Qt::AlignCenter);
            row->setData(0, Qt::UserRole, code);
        } else {
            row->setData(0, Qt::UserRole, -1);
        }
    }
    // The page's height is shared: the own rights above, the entries below.
    layout->addWidget(lvMyRepoPermit, 2);

    pnlRepoPermitList = new QWidget(this);
    auto* permit = new QVBoxLayout(pnlRepoPermitList);
    permit->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QHBoxLayout();
    btnRepoUserReload = RepoToolButton(pnlRepoPermitList, "Reload", "Reload");
    btnRepoUserAdd = RepoToolButton(pnlRepoPermitList, "Add", "Add Users");
    btnRepoUserDelete = RepoToolButton(pnlRepoPermitList, "Delete", "Delete Users");
    btnRepoUserSubmit = RepoToolButton(pnlRepoPermitList, "Submit", "Submit Users");
    for (QToolButton* b : { btnRepoUserReload, btnRepoUserAdd, btnRepoUserDelete, btnRepoUserSubmit }) {
        tools->addWidget(b);
    }
    tools->addStretch();
    permit->addLayout(tools);
    lvRepoUsers = new TUserListView(pnlRepoPermitList);
    lvRepoUsers->setObjectName(QStringLiteral("lvRepoUsers"));
    lvRepoUsers->setRootIsDecorated(false);
    lvRepoUsers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvRepoUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRepoUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    lvRepoUsers->setColumnCount(RepoUserColumnCount);
    QStringList headers { QStringLiteral("Name"), QStringLiteral("Type") };
    for (int code = rpCD; code <= rpGR; ++code) {
        headers << QString::fromLatin1(RepoPermissionNames[2 * code]);
    }
    lvRepoUsers->setHeaderLabels(headers);
    lvRepoUsers->setColumnWidth(rucName, 200);
    lvRepoUsers->setColumnWidth(rucType, 60);
    for (int c = 2; c < RepoUserColumnCount; ++c) {
        lvRepoUsers->setColumnWidth(c, 30);
        lvRepoUsers->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
    lvRepoUsers->headerItem()->setTextAlignment(rucType, Qt::AlignCenter);
    lvRepoUsers->header()->setStretchLastSection(false);
    permit->addWidget(lvRepoUsers);
    layout->addWidget(pnlRepoPermitList, 3);
    pnlRepoPermitList->hide();

    popRepoUser = new QMenu(this);
    piRepoUserReload = popRepoUser->addAction(QStringLiteral("Reload"));
    popRepoUser->addSeparator();
    piRepoUserAdd = popRepoUser->addAction(QStringLiteral("Add..."));
    piRepoUserDel = popRepoUser->addAction(QStringLiteral("Delete"));
    popRepoUser->addSeparator();
    piRepoOverruleGroup = popRepoUser->addAction(QStringLiteral("Overrule"));
    piRepoOverruleGroup->setCheckable(true);
    popRepoUser->addSeparator();
    piCopyRepoPermit = popRepoUser->addAction(QStringLiteral("Copy"));
    piPasteRepoPermit = popRepoUser->addAction(QStringLiteral("Paste"));
    popRepoUser->addSeparator();
    piRepoUserSubmit = popRepoUser->addAction(QStringLiteral("Submit"));
}
