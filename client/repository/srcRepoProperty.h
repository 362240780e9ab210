#pragma once

#include "client/repository/srcRepoClientData.h"
#include "client/session/srcMyModalForm.h"
#include "foundation/srcConfFile.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QString;
class QLineEdit;
class QPushButton;
class TRepoDirNode;
class TRepoUIProc;
class TSockThread;

// The root record a create or modify request sends: the name percent-decoded, the home
// directory with a trailing separator, the signed-in user as owner. A new root has number 0
// and is unlocked; a changed one keeps its number and lock. LocalHome is the home directory.
TRepoRootInfo RootRecordFromForm(const TRepoRootInfo* current, const std::string& nameText,
    const std::string& path, bool fixed, int32_t userNo, const std::string& userId);

// The folder the repository's folder pickers chose last; they open there (GUI thread).
QString RepoLastBrowsedFolder();
void SetRepoLastBrowsedFolder(const QString& folder);

// "Repository Properties": an administrator creates a root of the project or changes one.
// OK sends the request and closes only when the server accepted it.
class TfrmRepoProperty : public TMyModalForm {
    Q_OBJECT
public:
    explicit TfrmRepoProperty(TMyModalParentForm* parentForm);

    void PrepareNew(const TSvrInfo& server, int32_t mainPrjNo, TRepoUIProc* ui);
    void PrepareModify(
        const TSvrInfo& server, int32_t mainPrjNo, TRepoUIProc* ui, TRepoDirNode* rootNode);
    void btnOKClick();
    void btnChangeClick();
    // The workers of the two requests; they fill sent_ and newNo_ only.
    void CreateWorker(TSockThread* thread);
    void ModifyWorker(TSockThread* thread);

    QLineEdit* edtRootPath;
    QPushButton* btnChange;
    QCheckBox* cbFixed;
    QPushButton* btnOK;
    QLineEdit* edtName;
    QPushButton* btnCancel;

private:
    void prepare(const TSvrInfo& server, int32_t mainPrjNo, TRepoUIProc* ui);
    // On the GUI thread after a request the server accepted.
    void applyCreated();
    void applyModified();

    TRepoDirNode* node_ = nullptr;
    int32_t mainPrjNo_ = 0;
    bool isNew_ = true;
    TRepoUIProc* ui_ = nullptr;
    TSvrInfo server_;
    TRepoRootInfo sent_;
    int32_t newNo_ = 0;
};
