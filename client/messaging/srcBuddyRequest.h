#pragma once

#include "client/messaging/srcBuddyRecords.h"
#include "client/session/srcMyModalForm.h"

#include <cstdint>
#include <string>
#include <vector>

class QCloseEvent;
class QLabel;
class QPushButton;
class QTreeWidget;
class TBuddyProc;
class TCmdPacket;
class TContactHost;
class TSockThread;

// "Communication Contact Request": the requests of one push, ticked to accept. It frees
// itself when closed, which it does after answering, whatever the answer's fate: the server
// keeps what was not answered and pushes it again.
class TfrmBuddyRequest : public TMyModalParentForm {
    Q_OBJECT
public:
    // Owned by the host's window; registered with it until it goes.
    TfrmBuddyRequest(TBuddyProc& buddies, TContactHost& host);

    // The requests of a (3,15) push; those of users outside the user tree are left out.
    void LoadRequests(TCmdPacket& packet);
    int RowCount() const;

    void FormCreate();
    // Unregisters; the dialog then frees itself.
    void FormClose();
    void btnAddClick();
    void btnCancelClick();
    // Worker: the answers in (3,19); a status-1 reply's contacts reach the controller on the
    // GUI thread while the user who answered is still signed in.
    static void ApproveJob(TSockThread* thread, const std::vector<TContactAnswer>& rows,
        TBuddyProc* buddies, int32_t userNo);
    void DisableForm();
    void EnableForm();

    QLabel* lblRequest;
    QLabel* lblQuestion;
    QTreeWidget* lvRequests;
    QPushButton* btnAdd;
    QPushButton* btnCancel;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TBuddyProc& buddies_;
    TContactHost& host_;
};
