// The contact list's jobs on the main server: groups and contacts created, renamed, removed
// and moved, and the list loaded again.
#include "client/messaging/srcBuddy.h"

#include "client/messaging/srcChat.h"
#include "client/messaging/srcContactHost.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcInput.h"
#include "client/session/srcSessionExchange.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcSelectUser.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataUser.h"
#include "platform/core/AnsiCodec.h"

#include <QTreeWidget>

#include <exception>
#include <utility>
#include <variant>

// Disconnects whether or not a reply came, so a worker connection serves one exchange only. The
// reply packet belongs to the thread and is still read by the caller after this.
bool ContactExchange(TSockThread* thread, const TRequestTexts& texts) {
    const bool answered = WorkerExchange(thread, texts);
    thread->Disconnect();
    return answered;
}

namespace {

// The contact list's load reports nothing itself: the sign-in ends silently, a reload leaves
// the list as it was.
TRequestTexts ContactListTexts() {
    TRequestTexts texts;
    texts.QuietSend = true;
    texts.QuietReply = true;
    return texts;
}

} // namespace

// What one job sends, how it reports a failure and what a status-1 reply changes. Only plain
// values: the worker never sees a node.
struct TBuddyProc::TContactJob {
    std::string Caption;
    uint16_t SubCmd = 0;
    // Runs on the worker once it has connected and writes the request's parameters. It may be
    // empty, and the request then goes out without any.
    std::function<void(TStreamData& params, TStreamData& input)> Fields;
    std::string Operation;
    std::string FailureText;
    std::string Command;
    // GUI thread, after a status-1 reply, with the reply's "NO".
    std::function<void(int32_t replyNo)> Apply;
    std::shared_ptr<TStreamData> Input;
};

// Without a contact host no box appears and the answer is IDCANCEL, so a yes/no question counts as
// not confirmed.
int TBuddyProc::box(const std::string& text, const std::string& caption, unsigned flags) const {
    return contactHost_
        ? contactHost_->MessageBox(plat::FromAnsi(text), plat::FromAnsi(caption), flags)
        : IDCANCEL;
}

// Kind() is tested before the static_cast, which checks nothing itself. A current node that is a
// contact gives null, as does no node.
TMessengerGroup* TBuddyProc::selectedGroup() const {
    TMessengerNode* node = MessengerNodeOf(contacts_.Tree().view().currentItem());
    return node && node->Kind() == mkGroup ? static_cast<TMessengerGroup*>(node) : nullptr;
}

// Tells the person itself when no group is current, so callers simply return on null.
TMessengerGroup* TBuddyProc::groupToChange() const {
    TMessengerGroup* group = selectedGroup();
    if (!group) {
        box("Please select Group", CaptionError, MB_ICONSTOP);
    }
    return group;
}

TMyBuddy* TBuddyProc::selectedContact() const {
    TMessengerNode* node = MessengerNodeOf(contacts_.Tree().view().currentItem());
    return node && node->Kind() == mkBuddy ? static_cast<TMyBuddy*>(node) : nullptr;
}

// contactHost_ must be set, as it is used here without a test. No value comes back both when the
// dialog is cancelled and when the name cannot be converted to the ANSI code page; the second case
// has already been reported, so callers treat the two alike.
std::optional<std::string> TBuddyProc::askName(
    const std::string& caption, const std::string& value) const {
    TfrmInput input(contactHost_->DialogParent());
    input.SetTitle(plat::FromAnsi(caption), QStringLiteral("Please Insert Name"));
    input.SetValue(plat::FromAnsi(value));
    if (input.ShowPseudoModal() != mrOk) {
        return std::nullopt;
    }
    std::optional<std::string> name = plat::AnsiCodec::FromUnicode(input.GetValue());
    if (!name) {
        box("The name holds characters the server cannot store", CaptionError, MB_ICONSTOP);
    }
    return name;
}

// Freezes the tree for the length of a job. Each call needs one matching EndContactJob, which
// undoes the steps in reverse order.
void TBuddyProc::BeginContactJob() {
    QTreeWidget& view = contacts_.Tree().view();
    // Disabled, the tree hands its focus on to the next control of the window (the
    // console's tabs), where the person's next keys would go: it takes it back after.
    treeHadFocus_ = view.window()->focusWidget() == &view;
    contacts_.Tree().beginUpdate();
    view.setEnabled(false);
}

void TBuddyProc::EndContactJob() {
    QTreeWidget& view = contacts_.Tree().view();
    view.setEnabled(true);
    contacts_.Tree().endUpdate();
    // The flag is cleared as it is read, so it cannot carry over to the next job. The focus comes
    // last because a disabled widget does not accept it.
    if (std::exchange(treeHadFocus_, false)) {
        view.setFocus();
    }
}

// Runs one job in three parts: the worker sends the request and stores the number from the reply,
// one callback freezes the tree, and the last one applies the change and thaws the tree. The local
// list is changed only after the server has answered, so a failed job leaves it as it was. Without
// a main connection nothing happens.
void TBuddyProc::runContactJob(TContactJob job) {
    TSockClient* main = MainConnection();
    if (main == nullptr) {
        return;
    }
    // Written by the worker and read by the last callback. Both may run after this method has
    // returned, hence the shared ownership.
    auto replyNo = std::make_shared<int32_t>(0);
    // Lets the callbacks find out that the controller is gone before they touch it. The worker's
    // part does not capture this at all, so it needs no such test.
    const std::weak_ptr<bool> alive = alive_;
    // A sign-out during the job empties the tree its numbers belong to.
    const TMessengerUser* me = LoginUser();
    const int32_t userNo = me ? me->Number : 0;
    const uint16_t subCmd = job.SubCmd;
    StartTransferOnMain(
        *main, job.Caption, job.Input.get(),
        [subCmd, fields = job.Fields, operation = job.Operation, failure = job.FailureText,
            command = job.Command, replyNo](TSockThread* thread) {
            // Failure is noted first, so each early return below leaves it standing; only a
            // completed exchange replaces it with resDone.
            TTransThread::SetResult(thread, TTransThread::resFailed);
            if (!ConnectWorker(thread)) {
                return;
            }
            TCmdPacket& request = *thread->GetRequestPacket();
            request.Init(3, subCmd);
            if (fields) {
                fields(request.GetParams(), *TTransThread::GetInputData(thread));
            }
            if (!ContactExchange(thread, { command, {}, operation, failure })) {
                return;
            }
            // A reply without parameters counts as number 0. Only the jobs that create a group or
            // a contact use the number; rename, delete and move ignore it.
            TCmdPacket& reply = *thread->GetReplyPacket();
            *replyNo = reply.HasParams() ? reply.GetParams().ReadIntegerByName("NO") : 0;
            TTransThread::SetResult(thread, TTransThread::resDone);
        },
        [this, alive](TSockThread*) {
            if (!alive.expired()) {
                BeginContactJob();
            }
        },
        [this, alive, userNo, apply = std::move(job.Apply), replyNo](TSockThread* thread) {
            if (alive.expired()) {
                return;
            }
            const TMessengerUser* signedIn = LoginUser();
            // The change is applied only for the user who started the job. If user 7 started it
            // and user 9 or nobody is signed in by now, the reply is ignored, since its numbers
            // refer to another list.
            if (TTransThread::GetResult(thread) == TTransThread::resDone && apply && signedIn
                && signedIn->Number == userNo) {
                apply(*replyNo);
            }
            // Runs after a failure or a change of user too, or the tree would stay disabled.
            EndContactJob();
        });
}

void TBuddyProc::NewContactGroup() {
    if (!contactHost_) {
        return;
    }
    const std::optional<std::string> name = askName("Create New Group", {});
    if (!name) {
        return;
    }
    TContactJob job;
    job.Caption = "Create New Group";
    job.SubCmd = 12;
    job.Fields = [name = *name](
                     TStreamData& params, TStreamData&) { params.WriteStringByName(name, "NAME"); };
    job.Operation = "Add New Buddy Group - " + *name;
    job.FailureText = "Fail Create New Group";
    job.Command = "SUB_CLI_NEW_BUDDY_GROUP";
    // The group is built only now because its Number is the one the server gives in the reply.
    job.Apply = [this, name = *name](int32_t groupNo) {
        auto group = std::make_unique<TMessengerGroup>();
        group->Number = groupNo;
        group->Name = name;
        contacts_.AddGroup(nullptr, std::move(group));
        contacts_.Tree().sortAll();
    };
    runContactJob(std::move(job));
}

void TBuddyProc::RenameContactGroup() {
    // The host is tested before the selection because askName below cannot work without it.
    const TMessengerGroup* group = contactHost_ ? groupToChange() : nullptr;
    if (!group) {
        return;
    }
    // Only the number is carried past the dialog and into the job. The node may be gone by then,
    // for instance after the list was loaded again.
    const int32_t groupNo = group->Number;
    const std::optional<std::string> name = askName("Rename", group->Name);
    if (!name) {
        return;
    }
    TContactJob job;
    job.Caption = "Rename";
    job.SubCmd = 13;
    job.Fields = [groupNo, name = *name](TStreamData& params, TStreamData&) {
        params.WriteIntegerByName(groupNo, "NO");
        params.WriteStringByName(name, "NAME");
    };
    job.Operation = "Rename Buddy Group - " + *name;
    job.FailureText = "Fail Rename Group";
    job.Command = "SUB_CLI_RENAME_BUDDY_GROUP";
    job.Apply = [this, groupNo, name = *name](int32_t) {
        // Looked up afresh by number: if the group vanished while the request was under way, there
        // is nothing left to rename.
        TMessengerGroup* renamed = contacts_.FindGroup(groupNo);
        if (!renamed) {
            return;
        }
        renamed->Name = name;
        contacts_.RecountGroup(*renamed);
        contacts_.Tree().sortAll();
    };
    runContactJob(std::move(job));
}

void TBuddyProc::DeleteContactGroup() {
    const TMessengerGroup* group = contactHost_ ? groupToChange() : nullptr;
    if (!group) {
        return;
    }
    // A group with children is refused before anything is sent. Apply repeats the test on the tree
    // as it stands when the reply arrives.
    if (group->Node && group->Node->childCount() > 0) {
        box("If it has children, please delete children first", CaptionError, MB_ICONSTOP);
        return;
    }
    const int32_t groupNo = group->Number;
    TContactJob job;
    job.Caption = "Delete";
    job.SubCmd = 14;
    job.Fields = [groupNo](TStreamData& params, TStreamData&) {
        params.WriteIntegerByName(groupNo, "NO");
    };
    job.Operation = "Delete Buddy Group - " + group->Name;
    job.FailureText = "Fail Delete Group";
    job.Command = "SUB_CLI_DEL_BUDDY_GROUP";
    job.Apply = [this, groupNo](int32_t) {
        TMessengerGroup* deleted = contacts_.FindGroup(groupNo);
        // A contact that joined it meanwhile keeps its place at the top.
        if (deleted && deleted->Node && deleted->Node->childCount() == 0) {
            contacts_.RemoveItem(deleted, false);
        }
    };
    runContactJob(std::move(job));
}

// Asks the server to put a picked user into the current group. The login user and users already in
// the list are refused before a request is made. The new contact starts as bsNotApproved; a later
// approval changes its state through the push handlers.
void TBuddyProc::AddContact() {
    TfrmSelectUser* picker = contactHost_ ? contactHost_->UserPicker() : nullptr;
    if (!picker) {
        return;
    }
    const TMessengerGroup* group = groupToChange();
    if (!group) {
        return;
    }
    const int32_t groupNo = group->Number;
    picker->Prepare(true, -1);
    const bool picked = picker->ShowModal() == mrOk && picker->GetSelectedCount() > 0;
    const TPrjUser* entry = picked ? picker->GetSelected(0) : nullptr;
    // Only an entry whose Link holds a messenger user can become a contact. Any other entry, like
    // a cancelled dialog, ends the method quietly once the picker is cleared.
    const auto* linked = entry && std::holds_alternative<TMessengerUser*>(entry->Link)
        ? std::get<TMessengerUser*>(entry->Link)
        : nullptr;
    // Number and ID are copied before ClearSelected(), so nothing below depends on the picker's
    // entry.
    const int32_t userNo = linked ? linked->Number : 0;
    const std::string userId = linked ? linked->UserID : std::string();
    picker->ClearSelected();
    if (!linked) {
        return;
    }
    if (const TMessengerUser* me = LoginUser(); me && me->Number == userNo) {
        box("Can not Add - Current Login User", CaptionError, MB_ICONSTOP);
        return;
    }
    if (const TMyBuddy* known = contacts_.FindBuddyOfUser(userNo)) {
        box("Can not Add - Already added user", CaptionError, MB_ICONSTOP);
        // Makes the existing contact current, so the person sees where it already stands.
        if (known->Node) {
            contacts_.Tree().view().setCurrentItem(known->Node);
        }
        return;
    }
    const bool admin = config_ && config_->IsAdmin;
    TContactJob job;
    job.Caption = "Add User";
    // The user's number and ID travel as the job's input data, and Fields reads them back on the
    // worker under the same names, REFNO and REFID. These names must match in both places. The
    // group number and the admin flag are captured directly instead.
    job.Input = std::make_shared<TStreamData>();
    job.Input->WriteIntegerByName(userNo, "REFNO");
    job.Input->WriteStringByName(userId, "REFID");
    job.SubCmd = 15;
    job.Fields = [groupNo, admin](TStreamData& params, TStreamData& input) {
        params.WriteIntegerByName(groupNo, "GRPNO");
        params.WriteIntegerByName(input.ReadIntegerByName("REFNO"), "REFNO");
        params.WriteStringByName(input.ReadStringByName("REFID"), "REFID");
        params.WriteBoolByName(admin, "ADMIN");
    };
    job.Operation = "Add New Buddy User - " + userId;
    job.FailureText = "Fail Add New User";
    job.Command = "SUB_CLI_NEW_BUDDY_USER";
    job.Apply = [this, groupNo, userNo, userId](int32_t contactNo) {
        TMessengerGroup* target = contacts_.FindGroup(groupNo);
        // The duplicate test is repeated here because a reload or an approval may have added the
        // same user while the request ran. The contact already in the list is then kept.
        if (!target || !target->Node || contacts_.FindBuddyOfUser(userNo)) {
            return;
        }
        auto contact = std::make_unique<TMyBuddy>();
        contact->Number = contactNo;
        contact->UserNo = userNo;
        contact->UserID = userId;
        contact->GroupNo = groupNo;
        contact->State = bsNotApproved;
        contacts_.AddBuddy(target->Node, std::move(contact));
        // Only this group gained a child, so only its children are sorted, not the whole tree.
        target->Node->sortChildren(0, Qt::AscendingOrder);
        target->Node->setExpanded(true);
    };
    runContactJob(std::move(job));
}

void TBuddyProc::DeleteContact() {
    if (!contactHost_) {
        return;
    }
    const TMyBuddy* contact = selectedContact();
    if (!contact) {
        box("Please select a Contact", CaptionError, MB_ICONSTOP);
        return;
    }
    if (box("Would you like to delete?", "Delete", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    // The box let the program run: the contact may have gone meanwhile.
    contact = selectedContact();
    if (!contact) {
        return;
    }
    const int32_t contactNo = contact->Number;
    const int32_t userNo = contact->UserNo;
    // Goes out as AUTH: a blocked contact and one not yet approved are both sent as false.
    const bool approved = contact->State == bsApproved;
    TContactJob job;
    job.Caption = "Delete";
    job.SubCmd = 16;
    job.Fields = [contactNo, userNo, approved](TStreamData& params, TStreamData&) {
        params.WriteIntegerByName(contactNo, "BUDDYNO");
        params.WriteIntegerByName(userNo, "REFNO");
        params.WriteBoolByName(approved, "AUTH");
    };
    job.Operation = "Delete a Contact - " + contact->UserID;
    job.FailureText = "Cannot delete";
    job.Command = "SUB_CLI_DEL_BUDDY_USER";
    job.Apply = [this, contactNo](
                    int32_t) { contacts_.RemoveItem(contacts_.FindBuddy(contactNo), true); };
    runContactJob(std::move(job));
}

// Asks the server to move the current contact to the group under the drop point. The tree itself
// changes only in Apply, after the reply.
void TBuddyProc::BuddyTreeDragDrop(const QPoint& pos) {
    QTreeWidget& view = contacts_.Tree().view();
    view.viewport()->repaint();
    const TMyBuddy* contact = selectedContact();
    QTreeWidgetItem* target = view.itemAt(pos);
    TMessengerNode* targetNode = MessengerNodeOf(target);
    // A drop on a contact counts as a drop on the group it stands in. If that contact stands
    // outside every group, no group is found and the move is refused below.
    if (targetNode && targetNode->Kind() != mkGroup) {
        targetNode = MessengerNodeOf(target->parent());
    }
    const TMessengerNode* current
        = contact && contact->Node ? MessengerNodeOf(contact->Node->parent()) : nullptr;
    // A drop on the contact's own group is refused along with those that hit no group. A contact
    // outside every group has no current one, so it may go to any.
    if (!contact || !targetNode || targetNode->Kind() != mkGroup || targetNode == current) {
        box("Cannot Move", CaptionError, MB_ICONSTOP);
        return;
    }
    const int32_t contactNo = contact->Number;
    const int32_t groupNo = targetNode->Number;
    TContactJob job;
    job.Caption = "Move";
    job.SubCmd = 17;
    job.Fields = [contactNo, groupNo](TStreamData& params, TStreamData&) {
        params.WriteIntegerByName(contactNo, "BUDDYNO");
        params.WriteIntegerByName(groupNo, "NEWGRPNO");
    };
    job.Operation = "Move a Contact - " + contact->UserID;
    job.FailureText = "Cannot Move";
    job.Command = "SUB_CLI_MOVE_BUDDY_USER";
    job.Apply = [this, contactNo, groupNo](int32_t) {
        // Contact and group are both found again by number, as either may have gone since the
        // drop; the move is then skipped.
        TMyBuddy* moved = contacts_.FindBuddy(contactNo);
        TMessengerGroup* group = contacts_.FindGroup(groupNo);
        if (!moved || !group || !group->Node) {
            return;
        }
        contacts_.MoveBuddy(*moved, *group);
        group->Node->sortChildren(0, Qt::AscendingOrder);
    };
    runContactJob(std::move(job));
}

// Loading ---------------------------------------------------------------------------------

bool TBuddyProc::LoadContacts(TSockClient& connection, TCmdPacket& packet) {
    try {
        // The one packet carries the request and afterwards the reply. The tree is rebuilt
        // directly from it, so this has to run on the GUI thread, unlike reloadContacts, which
        // hands that step over.
        packet.Init(2, 4);
        if (SessionExchange(connection, packet, ContactListTexts()) != TRequestEnd::Answered) {
            return false;
        }
        rebuildContacts(packet.GetParams());
        return true;
    } catch (const std::exception&) {
        WriteLog("Fail Get My Buddy Lists", LogError);
        return false;
    }
}

// Touches widgets, so it belongs on the GUI thread. Open chat windows outlive a reload; their
// participants are recounted after the load so that they follow the new list.
void TBuddyProc::rebuildContacts(TStreamData& record) {
    contacts_.LoadFromStream(record);
    for (TfrmChat* window : Conversations_) {
        window->Participants().RecountContacts();
    }
    contacts_.ExpandAll();
    contacts_.Tree().sortAll();
    WriteLog("Get My Buddy Lists", LogInfo);
}

// Freezes and thaws the tree as runContactJob does, but the worker's part is reloadContacts, which
// rebuilds the whole list instead of applying one change.
void TBuddyProc::StartReloadContacts() {
    TSockClient* main = MainConnection();
    if (main == nullptr) {
        return;
    }
    const std::weak_ptr<bool> alive = alive_;
    StartTransferOnMain(
        *main, "Loading...", nullptr,
        [this, alive](TSockThread* thread) { reloadContacts(this, thread, alive); },
        [this, alive](TSockThread*) {
            if (!alive.expired()) {
                BeginContactJob();
            }
        },
        [this, alive](TSockThread*) {
            if (!alive.expired()) {
                EndContactJob();
            }
        });
}

// For a caller that already has a worker thread. The tree is not frozen here, as it is in
// StartReloadContacts.
void TBuddyProc::ReloadContacts(TSockThread* thread) {
    reloadContacts(this, thread, alive_);
}

// Runs on a worker thread, where the controller may be destroyed at any time. So self is used only
// inside the SyncMethod step, after alive has been tested on the GUI thread.
void TBuddyProc::reloadContacts(
    TBuddyProc* self, TSockThread* thread, const std::weak_ptr<bool>& alive) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    thread->GetRequestPacket()->Init(2, 4);
    // The exchange is the worker's; the tree is rebuilt on the GUI thread.
    if (WorkerExchange(thread, ContactListTexts()) && !thread->Terminated()) {
        TCmdPacket& reply = *thread->GetReplyPacket();
        // The lambda holds alive and reply by reference, so this relies on SyncMethod not
        // returning before it has run.
        thread->SyncMethod([self, &alive, &reply] {
            if (!alive.expired()) {
                self->rebuildContacts(reply.GetParams());
            }
        });
        // Tells that the exchange succeeded; it is set even if the controller was gone and nothing
        // was rebuilt.
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
