/*
 * Supplies what container property dialogs share: reading the selection, choosing the containers
 * to change, and helpers for the class box, captions and buttons. SelectionOf turns tree rows into
 * containers, and ShowPropertyDialog passes them to CollectTargets before showing the form.
 * CollectTargets fills Targets, FirstTarget and Server, so it has to run before anything relies on
 * them.
 */
#include "client/tasks/srcTaskProperty.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcTaskClassID.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/MessengerTree.h"
#include "foundation/srcPrjDataTask.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>

TTaskSelection SelectionOf(const std::vector<TTaskViewNode*>& nodes) {
    TTaskSelection selection;
    selection.reserve(nodes.size());
    for (TTaskViewNode* node : nodes) {
        // A null node becomes a null entry, so the result matches the input position by position;
        // CollectTargets skips such entries.
        selection.push_back(node ? node->Task() : nullptr);
    }
    return selection;
}

TTaskSelection SelectionOf(const TTaskTreeView& view) {
    std::vector<TTaskViewNode*> nodes;
    if (const QItemSelectionModel* selection = view.selectionModel()) {
        // Selection ranges are kept in the order they were added: a Ctrl+click appends one.
        for (const QModelIndex& row : selection->selectedRows()) {
            nodes.push_back(TTaskTreeModel::NodeOf(row));
        }
    }
    return SelectionOf(nodes);
}

int CompareTargetsByProject(const TTaskBase* a, const TTaskBase* b) {
    const int32_t x = a->GetPrjNo();
    const int32_t y = b->GetPrjNo();
    return x < y ? -1 : (x > y ? 1 : 0); // a difference could overflow
}

QHBoxLayout* PropertyButtonRow(QPushButton* ok, QPushButton* cancel, QWidget* left) {
    auto* row = new QHBoxLayout;
    if (left) {
        row->addWidget(left);
    }
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    ok->setDefault(true);
    return row;
}

TTaskPropertyForm::TTaskPropertyForm(TMyModalParentForm* parentForm)
    : TMyModalForm(parentForm) { }

void LoadClassChoices(TTaskClassIDFile& classes, QComboBox& combo) {
    if (ClientConfig) {
        classes.LoadFromFile(ClientConfig->GetClassIDFile());
    }
    // The no-class entry stands first even without a file.
    if (classes.Classes.Count() == 0) {
        TStreamData none;
        classes.LoadFromStream(none);
    }
    classes.FillComboBox(combo, true, false);
}

int ClassChoiceIndex(const QComboBox& combo, const std::string& name) {
    for (int i = 0; i < combo.count(); ++i) {
        // Item data that holds no TTaskClassID pointer reads as null and is passed over. The first
        // match wins if a name occurs twice, and -1 means none.
        const auto* cls = combo.itemData(i).value<TTaskClassID*>();
        if (cls && cls->Name == name) {
            return i;
        }
    }
    return -1;
}

void PaintChangedCaption(QWidget* caption, bool changed) {
    QPalette palette = caption->palette();
    // The normal colour is taken from the application's palette, because the caption's own may
    // still be red from an earlier call.
    palette.setColor(QPalette::WindowText,
        changed ? QColor(Qt::red) : QApplication::palette(caption).color(QPalette::WindowText));
    caption->setPalette(palette);
}

int TTaskPropertyForm::CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) {
    TargetsCollected = true;
    Server = server;
    Targets.clear();
    FirstTarget = nullptr;
    // Nobody signed in owns nothing; the manage right still counts.
    const TMessengerUser* user = ClientConfig ? ClientConfig->LoginUser : nullptr;
    const int32_t userNo = user ? user->Number : 0;
    const std::string userId = user ? user->UserID : std::string();
    for (TTaskBase* task : selection) {
        if (!task || !task->CanModify(userNo, userId)) {
            continue;
        }
        // FirstTarget follows selection order and is set before the sort, so it need not be
        // Targets.front(). With projects 9, 4, 9 selected it is the first container of project 9,
        // while Targets starts with project 4.
        if (!FirstTarget) {
            FirstTarget = task;
        }
        Targets.push_back(task);
    }
    // Sorting puts containers of one project side by side; being stable, it keeps their selection
    // order within the project.
    std::stable_sort(Targets.begin(), Targets.end(),
        [](const TTaskBase* a, const TTaskBase* b) { return CompareTargetsByProject(a, b) < 0; });
    return static_cast<int>(Targets.size());
}

void TTaskPropertyForm::DisableForRequest() {
    // Disabling the form also disables its child widgets, so buttons and the Escape handling below
    // don't react until EnableAfterRequest.
    setEnabled(false);
}

void TTaskPropertyForm::EnableAfterRequest() {
    setEnabled(true);
}

void TTaskPropertyForm::keyPressEvent(QKeyEvent* event) {
    // Only a plain Escape cancels; with a modifier held the key goes to the base form.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        SetModalResult(mrCancel);
        return;
    }
    TMyModalForm::keyPressEvent(event);
}

int ShowPropertyDialog(
    TTaskPropertyForm& dialog, const TTaskSelection& selection, const TSvrInfo& server) {
    // With no modifiable container the form is never shown, and the caller gets the same mrCancel
    // as when the user cancels.
    if (dialog.CollectTargets(selection, server) == 0) {
        ShowMessageBox(QStringLiteral("Sorry, You don't have a Permission"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return mrCancel;
    }
    return dialog.ShowPseudoModal();
}
