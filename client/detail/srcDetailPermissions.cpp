// The Permissions tab's list of the user's own rights on the selected container.
#include "client/detail/srcDetailForm.h"

#include "client/detail/srcPermissionList.h"
#include "client/session/srcErrMsgBox.h"
#include "client/tasks/srcCtrl.h"
#include "foundation/TaskRights.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/ui/ColorValue.h"

#include <QTreeWidget>

void TfrmDetail::FillPermissionList() {
    lvMyPermission->clear();
    for (const int code : MyPermissionRows()) {
        auto* item = new QTreeWidgetItem(lvMyPermission);
        // The check marks show the rights; the user does not toggle them.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setData(0, Qt::UserRole, code);
        if (code < 0) {
            continue; // a separator
        }
        item->setText(0, QString::fromLatin1(TaskPermissionNames[2 * code]));
        item->setText(1, QString::fromLatin1(TaskPermissionNames[2 * code + 1]));
        item->setTextAlignment(2, Qt::AlignCenter);
        item->setCheckState(0, Qt::Unchecked);
    }
}

void TfrmDetail::UpdatePermissionList() {
    const TTaskBase* task = ctrl_ ? ctrl_->GetSelectedTask() : nullptr;
    const std::string rights = task ? task->GetRights() : std::string(NoRights);
    for (int i = 0; i < lvMyPermission->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvMyPermission->topLevelItem(i);
        const int code = item->data(0, Qt::UserRole).toInt();
        if (code < 0) {
            continue;
        }
        const bool granted = HasRight(rights, code);
        item->setCheckState(0, granted ? Qt::Checked : Qt::Unchecked);
        item->setText(2, granted ? QStringLiteral("True") : QStringLiteral("False"));
        // A granted right stands out: a pink row in red.
        for (int column = 0; column < 3; ++column) {
            item->setBackground(
                column, granted ? QBrush(plat::ColorFromValue(GrantedRowBrush)) : QBrush());
            item->setForeground(column, granted ? QBrush(Qt::red) : QBrush());
        }
    }
}
