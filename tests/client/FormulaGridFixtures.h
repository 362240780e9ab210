#pragma once

#include "client/detail/srcFormulaGrid.h"
#include "client/session/srcTaskClassID.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/ui/StringGrid.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace formulatest {

// The position in the list decides which value of the class data belongs to the field. The
// defaults let a plain stored field be given by name and kind alone.
struct FieldSpec {
    std::string name;
    uint16_t kind;
    std::string formula = "";
    std::vector<std::pair<std::string, std::string>> summaries = {};
    bool hidden = false;
    bool readOnly = false;
};

// A left form's tree of containers with a class cache.
class FakeTree : public TFormulaTree {
public:
    // The address of a Node is the opaque handle that passes through the tree interface. The flags
    // are public, so a test can change what the tree answers between two calls.
    struct Node {
        std::unique_ptr<TTaskInfo> task;
        bool hidden = false;
        bool selected = false;
        bool counted = true;
    };

    // A group of fields bound to a new class.
    void AddClass(const std::string& className, const std::string& groupName,
        const std::vector<FieldSpec>& fields) {
        auto group = std::make_shared<TFormulaFieldGroup>();
        group->Name = groupName;
        for (const FieldSpec& f : fields) {
            auto field = std::make_unique<TFormulaField>();
            field->Name = f.name;
            field->Kind = f.kind;
            field->Formula = f.formula;
            field->Hidden = f.hidden;
            field->ReadOnly = f.readOnly;
            for (const auto& [name, text] : f.summaries) {
                auto formula = std::make_unique<TFormulaText>();
                formula->Name = name;
                formula->Text = text;
                field->Texts.Add(std::move(formula));
            }
            group->Add(std::move(field));
        }
        auto cls = std::make_unique<TTaskClassID>();
        cls->Name = className;
        // The class shares ownership of the group, which therefore outlives this function.
        cls->FieldGroup = group;
        cache.Classes.Add(std::move(cls));
    }
    void AddGlobal(const std::string& name, const std::string& text) {
        auto formula = std::make_unique<TFormulaText>();
        formula->Name = name;
        formula->Text = text;
        cache.GlobalFormulas.Add(std::move(formula));
    }
    // A status-icon container of the class (none: no class) with its values.
    TTaskInfo& Add(int32_t no, const std::string& className, const std::string& classData,
        bool hidden = false) {
        auto task = std::make_unique<TTaskInfo>();
        task->No = no;
        task->Name = "C" + std::to_string(no);
        task->StatusIconMode = true;
        task->ClassID = className;
        task->ClassData = classData;
        task->Rights = std::string(24, '1');
        // Appending can move the nodes, so handles from Nodes() taken before an Add must not be
        // used after it. The returned task stays where it is, because the node holds it only by
        // pointer.
        nodes.push_back({ std::move(task), hidden });
        return *nodes.back().task;
    }

    std::vector<void*> Nodes() const override {
        std::vector<void*> list;
        for (const Node& n : nodes) {
            // The interface passes handles as plain void*, so the const of this method has to be
            // cast away; SelectTaskNodes later writes through them.
            list.push_back(const_cast<Node*>(&n));
        }
        return list;
    }
    TTaskBase* Task(void* node) const override { return static_cast<Node*>(node)->task.get(); }
    bool RowFilterOn() const override { return filter; }
    bool IsCounted(void* node) const override { return static_cast<Node*>(node)->counted; }
    bool IsHidden(void* node) const override { return static_cast<Node*>(node)->hidden; }
    bool IsSelected(void* node) const override { return static_cast<Node*>(node)->selected; }
    void* TopNode() const override { return top; }
    void SetTopNode(void* node) override { top = node; }
    // Replaces the whole selection: flags are cleared first, so a node missing from the list ends
    // up unselected. The size of each list is recorded, which lets a test see how often it was
    // called and with how many nodes, an empty list included.
    void SelectTaskNodes(const std::vector<void*>& list) override {
        for (Node& n : nodes) {
            n.selected = false;
        }
        for (void* n : list) {
            static_cast<Node*>(n)->selected = true;
        }
        selections.push_back(list.size());
    }
    std::string RowName(void* node) const override { return static_cast<Node*>(node)->task->Name; }
    // Points at the live cache, so classes and globals added later are visible through a pointer
    // obtained earlier.
    const TTaskClassIDFileBase* ClassCache() const override { return &cache; }

    TTaskClassIDFileBase cache;
    std::vector<Node> nodes;
    void* top = nullptr;
    bool filter = false;
    std::vector<size_t> selections;
};

// Answers with fixed values that a test can overwrite through the public members. Comparing
// disables with enables shows whether the calls were balanced.
class FakeHost : public TFormulaHost {
public:
    TFormulaTree* FormulaTree() override { return &tree; }
    bool IsFormulaTabActive() const override { return true; }
    void DisablePanels() override { ++disables; }
    void EnablePanels() override { ++enables; }
    int32_t LoginUserNo() const override { return userNo; }
    bool MayChangeOwners() const override { return changeOwners; }

    FakeTree tree;
    int32_t userNo = 7;
    bool changeOwners = true;
    int disables = 0;
    int enables = 0;
};

// The controls in a plain window, the controller over them.
struct FormulaSetup {
    // The controls have window or one of its children as parent, so Qt deletes them with it and
    // the raw pointers need no cleanup.
    FormulaSetup() {
        window.resize(900, 600);
        summary = new plat::StringGrid(&window);
        data = new plat::StringGrid(&window);
        summary->setGeometry(0, 0, 700, 150);
        data->setGeometry(0, 150, 700, 400);
        controls.gdSummary = summary;
        controls.gdData = data;
        // A child of the grid's viewport, so its position is in the viewport's coordinates and it
        // is clipped to the visible cells.
        controls.etFormulaCell = new QLineEdit(data->viewport());
        controls.etFormulaValue = new QLineEdit(&window);
        controls.lvGlobal = new QTreeWidget(&window);
        controls.lvGlobal->setColumnCount(2);
        controls.lvGlobal->setGeometry(700, 0, 200, 550);
        controls.pnlFormulaTab = new QWidget(&window);
        controls.pnlFormulaMsg = new QWidget(&window);
        controls.memoFormulaMsg = new QPlainTextEdit(controls.pnlFormulaMsg);
        controls.btnSaveFormulaGrid = new QToolButton(&window);
        // Comes after the controls are filled in, since the process is constructed from them.
        process = std::make_unique<TFormulaProcess>(host, controls);
        // The callbacks capture this and look up process at each draw, so they are valid only as
        // long as this object exists.
        data->OnDrawCell = [this](plat::StringGrid*, int c, int r, const QRect& rect, bool sel,
                               QPainter& p) { process->DrawDataCell(c, r, rect, sel, p); };
        summary->OnDrawCell = [this](plat::StringGrid*, int c, int r, const QRect& rect, bool sel,
                                  QPainter& p) { process->DrawSummaryCell(c, r, rect, sel, p); };
    }

    // A rectangle of the value grid selected as a plain or Ctrl drag does.
    void Drag(const QRect& cells, bool ctrl = false) {
        // The rectangle must be set on the grid first, because the selection calls that follow
        // work on it. A plain drag passes true as the first argument and a Ctrl drag false.
        data->SetSelection(cells);
        process->Selection().BeginSelect(!ctrl, true);
        process->Selection().EndSelect();
    }

    FakeHost host;
    QWidget window;
    plat::StringGrid* summary;
    plat::StringGrid* data;
    TFormulaControls controls;
    // Declared last, so it is destroyed first, while the host, the window and the controls it
    // works with still exist.
    std::unique_ptr<TFormulaProcess> process;
};

} // namespace formulatest
