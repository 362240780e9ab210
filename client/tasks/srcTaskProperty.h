#pragma once

#include "client/session/srcMyModalForm.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "foundation/srcConfFile.h"

#include <vector>

class TTaskBase;

// A task tree's selection in the order the user selected its nodes: each node's container
// record, or nullptr for a node that holds none (such as a category).
using TTaskSelection = std::vector<TTaskBase*>;

class QHBoxLayout;
class QPushButton;
class TTaskTreeView;

// The selection of displayed-tree nodes, in the order given.
TTaskSelection SelectionOf(const std::vector<TTaskViewNode*>& nodes);
// The rows a view has selected, in the order they were selected.
TTaskSelection SelectionOf(const TTaskTreeView& view);

// The order of a dialog's targets: by project number.
int CompareTargetsByProject(const TTaskBase* a, const TTaskBase* b);

// The bottom row of a property dialog: the widget given (none: nothing) on the left, OK
// (the default button) and Cancel on the right.
QHBoxLayout* PropertyButtonRow(QPushButton* ok, QPushButton* cancel, QWidget* left = nullptr);

class QComboBox;
class TTaskClassIDFile;

// The class box of a property dialog: the current server's classes with the no-class entry
// first (also without a class file), and the entry of a class by name (-1 when none has it).
void LoadClassChoices(TTaskClassIDFile& classes, QComboBox& combo);
int ClassChoiceIndex(const QComboBox& combo, const std::string& name);

// A property's caption turns red once the user changed it, and back to the window text.
void PaintChangedCaption(QWidget* caption, bool changed);

// The base of every dialog that changes containers picked in a task tree. It gathers the
// targets the signed-in user may change and the project server the change goes to.
class TTaskPropertyForm : public TMyModalForm {
    Q_OBJECT
public:
    explicit TTaskPropertyForm(TMyModalParentForm* parentForm);

    // The targets, sorted by project; their count. A dialog shown without it is a picker,
    // and its OK only closes it.
    virtual int CollectTargets(const TTaskSelection& selection, const TSvrInfo& server);

    // The start and finish steps of the dialog's request: no input meanwhile.
    void DisableForRequest();
    void EnableAfterRequest();

    bool TargetsCollected = false;
    TSvrInfo Server;
    std::vector<TTaskBase*> Targets; // not owned
    // The first target in selection order, whatever the sort made of the list.
    TTaskBase* FirstTarget = nullptr;

protected:
    // Esc answers Cancel, wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;
};

// The part of a tree window's property command that needs no window: the dialog collects its
// targets; without any the user is told so and the result is mrCancel; else the dialog is
// shown pseudo-modally and its result returned. On mrOk the caller repaints the targets.
int ShowPropertyDialog(
    TTaskPropertyForm& dialog, const TTaskSelection& selection, const TSvrInfo& server);
