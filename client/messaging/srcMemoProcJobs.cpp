#include "client/messaging/srcMemoProc.h"

#include "client/messaging/srcMemoRequests.h"
#include "client/messaging/srcMemoStatus.h"
#include "client/messaging/srcMemoText.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

#include <QPointer>
#include <QTreeWidget>

#include <algorithm>

// The memo list's requests: reload, delete and the moves.

std::vector<TMemoOrder> MoveMemoRows(
    const std::vector<TMemoOrder>& rows, size_t source, size_t target, bool up) {
    if (source >= rows.size() || target >= rows.size() || source == target) {
        return rows;
    }
    const int32_t s = rows[source].Order;
    const int32_t t = rows[target].Order;
    std::vector<TMemoOrder> result;
    TMemoOrder moved = rows[source];
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == source) {
            continue;
        }
        TMemoOrder row = rows[i];
        const int32_t o = row.Order;
        if (up && s < t && s < o && o <= t) {
            row.Order = o - 1;
        } else if (up && t < s && t < o && o < s) {
            row.Order = o + 1;
        } else if (!up && s < t && s < o && o < t) {
            row.Order = o - 1;
        } else if (!up && t < s && t <= o && o < s) {
            row.Order = o + 1;
        }
        result.push_back(row);
    }
    moved.Order = up ? (s < t ? t : t + 1) : (s < t ? t - 1 : t);
    const auto at = std::find_if(result.begin(), result.end(),
        [&](const TMemoOrder& row) { return row.No == rows[target].No; });
    result.insert(up ? at : at + 1, moved);
    return result;
}

void TMemoProc::ReloadMemoList() {
    const plat::TDateTime now = Clock();
    const std::string path = statusPath();
    // The worker reaches the list only on the GUI thread, and only while it lives.
    const QPointer<TMemoProc> self(this);
    StartMemoJob(
        this, "Loading...",
        [self, now, path](TSockThread* thread) {
            const TMemoLink link(thread);
            link.Request().Init(9, 2);
            if (!link.Exchange(MemoListTexts(false))) {
                return false;
            }
            TSockClient& client = link.Connection();
            TMemoList memos = ReadMemoList(link.Reply().GetParams(), now);
            WriteLog("Get My Memo List", LogInfo);
            // The list and its windows change on the GUI thread; the texts come on this one.
            std::vector<int32_t> misses;
            thread->SyncMethod([&] {
                if (!self) {
                    return;
                }
                self->adoptList(std::move(memos));
                self->status_->LoadFromFile(path, self->memos_, client.UserID, client.UserNo);
                for (TMemoHead* memo : self->reopenWindows()) {
                    misses.push_back(memo->MemoNo);
                }
            });
            for (const int32_t no : misses) {
                const TMemoTextReply reply = FetchMemoText(link, no);
                thread->SyncMethod([&] {
                    TMemoHead* memo = self ? self->findMemo(no) : nullptr;
                    if (reply.Ok && memo != nullptr && memo->Window != nullptr) {
                        memo->Window->ApplyFetchedText(reply, client.UserID, client.UserNo);
                    }
                });
            }
            thread->SyncMethod([&] {
                if (!self) {
                    return;
                }
                for (int i = 0; i < self->status_->OpenCount(); ++i) {
                    self->status_->GetOpenHead(i)->ShowMemoWindow();
                }
                DeleteStrayTexts(self->MemoFolder(), self->memos_);
            });
            return true;
        },
        [this] {
            DisablePane();
            saveStatus();
            ClearMemoList();
        },
        [this](bool) { EnablePane(); });
}

// Deleting and moving ----------------------------------------------------------------------

void TMemoProc::DeleteSelectedMemos() {
    const std::vector<TMemoHead*> selected = SelectedMemos();
    if (selected.empty()) {
        ShowMessageBox(QStringLiteral("Please select Memo"), QString::fromLatin1(CaptionError),
            MB_ICONSTOP);
        return;
    }
    if (ShowMessageBox(QStringLiteral("Would you like to delete?"), QStringLiteral("Delete"),
            MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        return;
    }
    std::vector<int32_t> numbers;
    for (const TMemoHead* memo : selected) {
        numbers.push_back(memo->MemoNo);
    }
    StartMemoJob(
        this, "Delete",
        [numbers](TSockThread* thread) {
            const TMemoLink link(thread);
            link.Request().Init(9, 5);
            TStreamData& params = link.Request().GetParams();
            params.WriteIntegerByName(static_cast<int32_t>(numbers.size()), "CNT");
            for (const int32_t no : numbers) {
                params.WriteInteger(no);
            }
            return link.Exchange(MemoRequestTexts("Sending Error - Delete Memo Error",
                "Delete Memo Error - Not Login", "Receive Error - Delete Memo Error",
                "Fail delete memo\r\nPlease reload list"));
        },
        [this] { DisablePane(); },
        [this, numbers](bool done) {
            if (done) {
                deleteMemos(numbers);
            }
            EnablePane();
        });
}

void TMemoProc::deleteMemos(const std::vector<int32_t>& numbers) {
    if (pane_.lvMemos != nullptr) {
        pane_.lvMemos->setUpdatesEnabled(false);
    }
    for (const int32_t no : numbers) {
        TMemoHead* memo = findMemo(no);
        if (memo == nullptr) {
            continue;
        }
        delete memo->Row;
        memo->Row = nullptr;
        memos_.erase(memos_.begin() + indexOf(memo));
    }
    if (pane_.lvMemos != nullptr) {
        pane_.lvMemos->setUpdatesEnabled(true);
    }
    FitMemoColumn();
}

void TMemoProc::MoveUpSelected() {
    TMemoHead* source = SelectedMemo();
    const int index = indexOf(source);
    if (index > 0) {
        startMove(source, memos_[static_cast<size_t>(index) - 1].get(), true);
    }
}

void TMemoProc::MoveDownSelected() {
    TMemoHead* source = SelectedMemo();
    const int index = indexOf(source);
    if (index >= 0 && static_cast<size_t>(index) + 1 < memos_.size()) {
        startMove(source, memos_[static_cast<size_t>(index) + 1].get(), false);
    }
}

void TMemoProc::DropMoveUp() {
    TMemoHead* source = findMemo(moveSource_);
    TMemoHead* target = findMemo(moveTarget_);
    if (source != nullptr && target != nullptr && source != target) {
        startMove(source, target, true);
    }
}

void TMemoProc::DropMoveDown() {
    TMemoHead* source = findMemo(moveSource_);
    TMemoHead* target = findMemo(moveTarget_);
    if (source != nullptr && target != nullptr && source != target) {
        startMove(source, target, false);
    }
}

void TMemoProc::startMove(TMemoHead* source, TMemoHead* target, bool up) {
    const TMemoOrder from { source->MemoNo, source->Order };
    const TMemoOrder to { target->MemoNo, target->Order };
    auto moved = std::make_shared<bool>(false);
    const std::string what = std::string("Move Memo ") + (up ? "Up" : "Down") + " Error";
    StartMemoJob(
        this, "Move",
        [from, to, up, what, moved](TSockThread* thread) {
            if (from.Order == to.Order) {
                return true;
            }
            const TMemoLink link(thread);
            link.Request().Init(9, up ? 6 : 7);
            TStreamData& params = link.Request().GetParams();
            params.WriteIntegerByName(from.No, "SRC_NO");
            params.WriteIntegerByName(from.Order, "SRC_ORD");
            params.WriteIntegerByName(to.No, "TAR_NO");
            params.WriteIntegerByName(to.Order, "TAR_ORD");
            *moved = link.Exchange(MemoRequestTexts("Sending Error - " + what,
                what + " - Not Login", "Receive Error - " + what, "Cannot Move"));
            return *moved;
        },
        [this] { DisablePane(); },
        [this, from, to, up, moved](bool) {
            if (*moved) {
                applyMove(from.No, to.No, up);
            }
            EnablePane();
        });
}

void TMemoProc::applyMove(int32_t sourceNo, int32_t targetNo, bool up) {
    TMemoHead* source = findMemo(sourceNo);
    TMemoHead* target = findMemo(targetNo);
    if (source == nullptr || target == nullptr) {
        return;
    }
    std::vector<TMemoOrder> rows;
    for (const auto& memo : memos_) {
        rows.push_back({ memo->MemoNo, memo->Order });
    }
    const std::vector<TMemoOrder> after = MoveMemoRows(rows,
        static_cast<size_t>(indexOf(source)), static_cast<size_t>(indexOf(target)), up);
    std::vector<int32_t> selected;
    for (const TMemoHead* memo : SelectedMemos()) {
        selected.push_back(memo->MemoNo);
    }
    TMemoList reordered;
    for (const TMemoOrder& row : after) {
        const auto it = std::find_if(memos_.begin(), memos_.end(),
            [&](const std::unique_ptr<TMemoHead>& m) { return m && m->MemoNo == row.No; });
        (*it)->Order = row.Order;
        reordered.push_back(std::move(*it));
    }
    memos_ = std::move(reordered);
    rebuildRows();
    if (selected.empty()) {
        selected.push_back(sourceNo);
    }
    for (const int32_t no : selected) {
        if (TMemoHead* memo = findMemo(no); memo != nullptr && memo->Row != nullptr) {
            memo->Row->setSelected(true);
        }
    }
    RepaintList();
}
