#include "client/tasks/srcCtrl.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSavedStrings.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcSearchOption.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskIcons.h"
#include "foundation/TaskStates.h"
#include "foundation/Unit_EncDec.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ImageList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

std::string trimmed(const QComboBox& box) {
    return plat::AnsiCodec::FromUnicode(box.currentText().trimmed()).value_or(std::string());
}

// The search keyword history every window shares; none without a main window.
TSavedStrings* keywordHistory() {
    TCtrlMainServices* services = CtrlMainServices();
    return services ? &services->SearchKeywords() : nullptr;
}

} // namespace

void TfrmCtrl::InitQuickSearch() {
    cbTaskClassID->clear();
    ClassFile.FillComboBox(*cbTaskClassID, false, true);
    cbTaskClassID->setCurrentIndex(0);
    const plat::ImageList& images = TaskImages();
    imgIconSelector->setFixedSize(images.Width(), images.Height());
    frIconsSelector->Initialize(TfrTaskIcons::StatusPage, &images, true);
    frIconsSelector->OnChange = [this](QObject*) { UpdateIconSelector(); };
    chkShowSubTasks->setChecked(true);
    RedrawIconSelector();
}

void TfrmCtrl::RedrawIconSelector() {
    pnlDropIcons->hide();
    const plat::ImageList& images = TaskImages();
    QPixmap image(images.Width(), images.Height());
    image.fill(pnlQuickSearchTop->palette().color(QPalette::Window));
    const int count = frIconsSelector->SelectedCount();
    if (count == 0) {
        lblIconSelector->setText(QStringLiteral("-- Any --"));
    } else {
        // The first icon of the shown page; supportive images follow the 28 states.
        const bool status = frIconsSelector->GetIconPage() == TfrTaskIcons::StatusPage;
        const int first
            = status ? frIconsSelector->GetStatusIcon() : frIconsSelector->GetSupportiveIcon();
        {
            QPainter painter(&image);
            images.Draw(painter, 0, 0, status ? first : SupportiveIconImageBase + first);
        }
        QString text = plat::AnsiCodec::ToUnicode(
            status ? GetTaskStateName(first) : GetSupportiveIconName(first));
        if (count > 1) {
            text += QString::asprintf(" and %d more", count - 1);
        }
        lblIconSelector->setText(text);
    }
    imgIconSelector->setPixmap(image);
}

void TfrmCtrl::btnIconSelectorClick() {
    if (pnlDropIcons->isVisible()) {
        pnlDropIcons->hide();
        return;
    }
    pnlDropIcons->adjustSize();
    const QPoint corner = btnIconSelector->mapTo(this, btnIconSelector->rect().bottomRight());
    pnlDropIcons->move(corner.x() - pnlDropIcons->width(), corner.y() + 5);
    pnlDropIcons->show();
    pnlDropIcons->raise();
}

void TfrmCtrl::clearIconCells() {
    for (TIconCells* cells :
        { frIconsSelector->StatusCells(), frIconsSelector->SupportiveCells() }) {
        if (cells) {
            cells->DeselectAll();
        }
    }
    frIconsSelector->update();
}

void TfrmCtrl::btnClearIconsClick() {
    clearIconCells();
    UpdateIconSelector();
}

void TfrmCtrl::btnMeOwnerClick() {
    cmbOwnerID->setEditText(QString::fromLatin1(MeKeyword));
}

void TfrmCtrl::btnMeCoordinatorClick() {
    cmbCoordinatorID->setEditText(QString::fromLatin1(MeKeyword));
}

void TfrmCtrl::ClearQuickSearch() {
    for (QComboBox* box : { cmbTaskName, cmbOwnerID, cmbCoordinatorID }) {
        box->setEditText(QString());
    }
    clearIconCells();
    RedrawIconSelector();
    cbTaskClassID->setCurrentIndex(0);
    chkShowSubTasks->setChecked(true);
    chkUnread->setChecked(false);
}

bool TfrmCtrl::HasQuickSearchInput() const {
    for (const QComboBox* box : { cmbOwnerID, cmbCoordinatorID, cmbTaskName }) {
        if (!box->currentText().trimmed().isEmpty()) {
            return true;
        }
    }
    if (frIconsSelector->HasSelection()) {
        return true;
    }
    if (cbTaskClassID->currentIndex() <= 0) {
        return chkUnread->isChecked();
    }
    return true;
}

bool TfrmCtrl::ReadQuickSearch(TSearchPrjOption& option) {
    if (!HasQuickSearchInput()) {
        ShowMessageBox(QStringLiteral("Please input search keywords"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        cmbTaskName->setFocus();
        return false;
    }
    option.Reset();
    TSearchTaskOption& criteria = option.TaskOption;
    TSavedStrings* history = keywordHistory();
    bool historyChanged = false;
    const auto remember = [&](const std::string& text) {
        if (history) {
            history->AddRecent(text);
            historyChanged = true;
        }
    };
    const std::string owner = PercentDecode(trimmed(*cmbOwnerID));
    if (!owner.empty()) {
        if (owner != MeKeyword) {
            remember(owner);
        }
        criteria.People.push_back(plat::AnsiLowerCase(owner));
    }
    const std::string coordinator = PercentDecode(trimmed(*cmbCoordinatorID));
    if (!coordinator.empty()) {
        if (coordinator != MeKeyword) {
            remember(coordinator);
        }
        criteria.CoordinatorKeywords.push_back(plat::AnsiLowerCase(coordinator));
    }
    const std::string name = PercentDecode(trimmed(*cmbTaskName));
    if (!name.empty()) {
        remember(name);
        criteria.Keywords.push_back(plat::AnsiLowerCase(name));
    }
    if (historyChanged) {
        SaveQuickSearchHistory();
        cmbOwnerID->setEditText(plat::AnsiCodec::ToUnicode(owner));
        cmbCoordinatorID->setEditText(plat::AnsiCodec::ToUnicode(coordinator));
        cmbTaskName->setEditText(plat::AnsiCodec::ToUnicode(name));
    }
    if (frIconsSelector->HasSelection()) {
        criteria.StatusIcons = frIconsSelector->GetIconPage() == TfrTaskIcons::StatusPage;
        std::vector<int> icons;
        frIconsSelector->GetSelectedIcons(icons);
        criteria.IconNumbers.assign(icons.begin(), icons.end());
    }
    if (cbTaskClassID->currentIndex() > 0) {
        if (const auto className = plat::AnsiCodec::FromUnicode(cbTaskClassID->currentText())) {
            criteria.ClassNames.push_back(*className);
        }
    }
    criteria.UnreadOnly = chkUnread->isChecked();
    criteria.IncludeDescendants = chkShowSubTasks->isChecked();
    return true;
}

void TfrmCtrl::SaveQuickSearchHistory() {
    TSavedStrings* history = keywordHistory();
    if (!history) {
        return;
    }
    for (QComboBox* box : { cmbTaskName, cmbOwnerID, cmbCoordinatorID }) {
        const QString text = box->currentText();
        box->setCurrentIndex(-1);
        box->clear();
        history->FillComboBox(*box);
        box->setEditText(text);
    }
}
