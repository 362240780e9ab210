#pragma once

#include "client/session/srcMyModalForm.h"
#include "client/tasks/srcCopyTaskDetailRules.h"
#include "foundation/srcPrjData.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TRichView;
class TTaskInfo;
class TTaskTreeView;

// "Copy Container Detail": the selected containers as lines of chosen items, shown in a live
// example and copied to the clipboard as plain text, HTML, RTF (links to the containers'
// addresses when "Hyperlink" is ticked), the view's own format and a picture.
class TfrmCopyTaskDetailOption : public TMyModalForm {
    Q_OBJECT
public:
    explicit TfrmCopyTaskDetailOption(TMyModalParentForm* parentForm);
    ~TfrmCopyTaskDetailOption() override;

    // The tree's selected nodes, in tree order: containers, and a coordination view's team
    // tasks, members and teams; "Hierarchy" only where allowed.
    void SetNodes(const TTaskTreeView& tree, bool hierarchyAllowed);
    void SetNodes(std::vector<TCopyLineNode> nodes, bool hierarchyAllowed);
    void CopyToClipboard();
    void ShowExample();
    void AddNodeLine(const TCopyLineNode& node, int topLevel);
    TCopyNameOptions Options() const;
    const std::vector<TCopyLineNode>& Nodes() const { return nodes_; }

    QCheckBox* chkAddress;
    QCheckBox* chkHierarchy;
    QCheckBox* chkType;
    QCheckBox* chkNumber;
    QComboBox* cbDate;
    QCheckBox* chkName;
    QCheckBox* chkLogCount;
    QCheckBox* chkOwner;
    QCheckBox* chkCoordinator;
    QCheckBox* chkIndentation;
    QCheckBox* chkHyperlink;
    QLineEdit* edtSeparator;
    TRichView* rvClip;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void FormCreate();
    void BuildExample();
    void FreeExample();
    void initStyles();
    void btnOKClick();

    std::vector<TCopyLineNode> nodes_;
    // The two containers of the example, under their own project record.
    std::unique_ptr<TPrjSvc> examplePrj_;
    std::vector<std::unique_ptr<TTaskInfo>> exampleTasks_;
    std::vector<TCopyLineNode> tvExample;
};
