#pragma once

#include "client/session/srcMyModalForm.h"
#include "foundation/srcConfFile.h"

#include <cstdint>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;
class TSockThread;

// The "Category" dialog: the name of a new category or a new name for one, sent to the
// project server before the dialog closes with OK.
class TfrmCategory : public TMyModalForm {
    Q_OBJECT
public:
    explicit TfrmCategory(TMyModalParentForm* parentForm);

    void PrepareNew(const TSvrInfo& server, int32_t prjNo, uint8_t kind);
    void PrepareModify(const TSvrInfo& server, int32_t prjNo, const std::string& name, uint8_t kind,
        int32_t categoryNo);
    void btnOkClick();
    // The name in the box in the code page; none when it cannot be written there.
    std::optional<std::string> Name() const;

    // Worker steps of (8,22) and (8,23).
    void SendAddCategory(TSockThread* thread);
    void SendModifyCategory(TSockThread* thread);

    int32_t PrjNo = 0;
    // 0 for a new category until the server numbers it.
    int32_t CategoryNo = 0;
    uint8_t Kind = 0;
    bool NewFlag = true;
    TSvrInfo Server;

    QLineEdit* edtName;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    std::string sentName_;
};
