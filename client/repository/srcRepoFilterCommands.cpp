// The filter's commands of the Repository tab: clear, presets and the container links.
#include "client/repository/srcRepoFilterDialog.h"
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepository.h"

#include <QComboBox>
#include <QToolButton>
#include <QTreeView>

void TRepoProcess::ApplyFilter() {
    if (!view_) {
        return;
    }
    view_->SvrTree.RebuildVisibleTree();
    view_->LocTree.RebuildVisibleTree();
    view_->FillFileLists(nullptr, nullptr);
    if (TRepoDirInfo* server = selectedDir(false)) {
        ServerDirSelected(server);
    } else if (TRepoDirInfo* local = selectedDir(true)) {
        LocalDirSelected(local);
    }
    view_->btnRepoFilterApply->setChecked(RepoUI->Filter.Applied);
}

void TRepoProcess::ShowFilterDialog() {
    if (!view_ || !link_.Picker || !link_.Users) {
        return;
    }
    TRepoFilterProc& filter = RepoUI->Filter;
    TfrmRepoFilter dialog(view_, RepoUI->Login().Identity.IsAdmin, *link_.Picker, *link_.Users);
    if (PrepareFilterDialog) {
        PrepareFilterDialog(dialog);
    }
    dialog.Init(filter, Server, RepoUI->GetPresetFilePath(),
        view_->cbRepoFilterPreset->currentIndex(), RepoUI->GetMainPrjNo(), &filter.Presets);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (dialog.PresetsChanged()) {
        fillPresetBox();
    }
    if (ok) {
        view_->cbRepoFilterPreset->setCurrentIndex(-1);
        dialog.GetFilter(filter);
        filter.Applied = true;
        ApplyFilter();
    }
    view_->btnRepoFilterApply->setChecked(filter.Applied);
}

void TRepoProcess::ClearFilter() {
    TRepoFilterProc& filter = RepoUI->Filter;
    if (!filter.Applied) {
        return;
    }
    if (view_) {
        view_->cbRepoFilterPreset->setCurrentIndex(-1);
    }
    filter.Reset();
    filter.Applied = false;
    ApplyFilter();
}

void TRepoProcess::ApplyPreset(int index) {
    TRepoFilterProc& filter = RepoUI->Filter;
    const TRepoFilterData* preset = filter.Presets.GetPreset(index);
    if (!preset) {
        return;
    }
    filter.DirFilter.Assign(preset->DirFilter);
    filter.FileFilter.Assign(preset->FileFilter);
    filter.Applied = true;
    ApplyFilter();
}

void TRepoProcess::LinkModeChanged() {
    if (!view_) {
        return;
    }
    TRepoFilterProc& filter = RepoUI->Filter;
    filter.LinkMode = view_->btnLinkTask->isChecked() ? 1
        : view_->btnInverseLinkTask->isChecked()      ? 2
                                                      : 0;
    if (filter.LinkMode != 0) {
        CollectLinkedNames();
    }
    TRepoDirInfo* server = selectedDir(false);
    TRepoDirInfo* local = server ? server->GetTwinDir() : selectedDir(true);
    view_->FillFileLists(server, local);
}

void TRepoProcess::CollectLinkedNames() {
    TStringList& names = RepoUI->Filter.LinkedNames;
    names.clear();
    if (SelectedContainers) {
        for (const TRepoContainerRef& c : SelectedContainers()) {
            names.push_back(RepoLowerCase(c.Name));
        }
    }
}

void TRepoProcess::connectFilterCommands() {
    TRepoTabPage* v = view_;
    for (QToolButton* b : { v->btnRepoFilterApply, v->btnLinkTask, v->btnInverseLinkTask }) {
        b->setCheckable(true);
    }
    for (QToolButton* b : { v->btnRepoFilterClear, v->btnLinkTask, v->btnInverseLinkTask }) {
        b->setEnabled(true);
    }
    // The dialog's permission entries need the main window's picker and users.
    v->btnRepoFilterApply->setEnabled(link_.Picker && link_.Users);
    QObject::connect(
        v->btnRepoFilterApply, &QToolButton::clicked, v, [this] { ShowFilterDialog(); });
    QObject::connect(v->btnRepoFilterClear, &QToolButton::clicked, v, [this] { ClearFilter(); });
    // The two link buttons: at most one is down.
    for (bool inverse : { false, true }) {
        QToolButton* self = inverse ? v->btnInverseLinkTask : v->btnLinkTask;
        QToolButton* other = inverse ? v->btnLinkTask : v->btnInverseLinkTask;
        QObject::connect(self, &QToolButton::clicked, v, [this, self, other] {
            if (self->isChecked()) {
                other->setChecked(false);
            }
            LinkModeChanged();
        });
    }
    QObject::connect(
        v->cbRepoFilterPreset, &QComboBox::activated, v, [this](int index) { ApplyPreset(index); });
}
