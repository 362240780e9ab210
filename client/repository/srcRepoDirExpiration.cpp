#include "client/repository/srcRepoDirExpiration.h"

#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoUI.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"
#include "platform/ui/TreeNodes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>

namespace {

struct Choice {
    const char* text;
    int32_t days;
};
constexpr std::array<Choice, 13> Choices { { { "None", 0 }, { "1 Day", 1 }, { "3 Days", 3 },
    { "1 Week", 7 }, { "2 Weeks", 14 }, { "1 Month", 30 }, { "2 Months", 60 },
    { "3 Months", 90 }, { "6 Months", 180 }, { "1 Year", 365 }, { "2 Years", 730 },
    { "3 Years", 1095 }, { "Custom", -1 } } };
constexpr int CustomChoice = 12;
// A server keeps days as an int32; ten years is far more than anyone sets.
constexpr int MaxCustomDays = 36500;

} // namespace

int ExpirationChoiceOfDays(int32_t days) {
    for (int i = 0; i < CustomChoice; ++i) {
        if (Choices[static_cast<size_t>(i)].days == days) {
            return i;
        }
    }
    return CustomChoice;
}

int32_t ExpirationDaysOfChoice(int index) {
    return index >= 0 && index < CustomChoice ? Choices[static_cast<size_t>(index)].days : -1;
}

std::string ExpirationText(int index, int32_t days) {
    if (index == CustomChoice) {
        return std::string("Custom") + "(" + std::to_string(days) + " days)";
    }
    return index >= 0 && index < CustomChoice ? Choices[static_cast<size_t>(index)].text : "None";
}

TfrmRepoDirExpiration::TfrmRepoDirExpiration(QWidget* owner, TRepoUIProc& ui)
    : QDialog(owner)
    , ui_(ui) {
    setWindowTitle(QStringLiteral("Directory Expiration"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("All expired sub directories and files will be deleted"), this));
    auto* row = new QHBoxLayout;
    cbLogExpiration = new QComboBox(this);
    for (const Choice& c : Choices) {
        cbLogExpiration->addItem(QString::fromLatin1(c.text));
    }
    seLogExpiration = new QSpinBox(this);
    seLogExpiration->setRange(0, MaxCustomDays);
    lblLogExpirationDays = new QLabel(QStringLiteral("days"), this);
    row->addWidget(cbLogExpiration);
    row->addWidget(seLogExpiration);
    row->addWidget(lblLogExpirationDays);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbLogExpiration, &QComboBox::activated, this, [this] { cbLogExpirationChange(); });
    ShowDays(0);
}

bool TfrmRepoDirExpiration::Prepare() {
    nodes_.clear();
    TRepoDirNode* n = ui_.FullTree(false).FirstRoot();
    while (n) {
        if (!n->Selected || !n->Record()->ViewNode) {
            n = NextNodeInTreeOrder(n);
            continue;
        }
        const std::string root = n->Record()->RootInfo ? n->Record()->RootInfo->Name : std::string();
        if (!n->Parent()) {
            ui_.AddLogLine("Skip Change Directory Expiration (Repository Root) : [" + root + "]",
                TRepoLogColour::Red);
        } else if (!HasRepoPermission(n->Record()->Permissions, rpMD)) {
            ui_.AddLogLine("Skip Change Directory Expiration (No permission) : [" + root + "] "
                    + TRepoUIProc::GetNamesPath(n),
                TRepoLogColour::Red);
        } else {
            nodes_.push_back(n);
            n = NextNodeAfterSubtree(n);
            continue;
        }
        n = NextNodeInTreeOrder(n);
    }
    if (nodes_.empty()) {
        return false;
    }
    ShowDays(nodes_.front()->Record()->ExpDays);
    return true;
}

void TfrmRepoDirExpiration::ShowDays(int32_t days) {
    const int index = ExpirationChoiceOfDays(days);
    cbLogExpiration->setCurrentIndex(index);
    seLogExpiration->setMinimum(index == CustomChoice ? 1 : 0);
    seLogExpiration->setValue(days);
    seLogExpiration->setEnabled(index == CustomChoice);
}

void TfrmRepoDirExpiration::cbLogExpirationChange() {
    const int index = cbLogExpiration->currentIndex();
    // "Custom" takes one day or more: a negative number would reach the server.
    seLogExpiration->setMinimum(index == CustomChoice ? 1 : 0);
    if (index == CustomChoice) {
        seLogExpiration->setValue(1);
    } else {
        seLogExpiration->setValue(std::max(0, ExpirationDaysOfChoice(index)));
    }
    seLogExpiration->setEnabled(index == CustomChoice);
}

int32_t TfrmRepoDirExpiration::Days() const {
    return seLogExpiration->value();
}

std::string TfrmRepoDirExpiration::Text() const {
    return ExpirationText(cbLogExpiration->currentIndex(), Days());
}

void TfrmRepoDirExpiration::ChangeExpirationJob(
    TSockThread* thread, int32_t days, const std::string& text) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    struct Target {
        TRepoDirInfo* dir;
        int32_t rootNo;
        std::string numbers, names, rootName;
    };
    std::vector<Target> targets;
    thread->SyncMethod([&] {
        for (TRepoDirNode* n : nodes_) {
            const TRepoRootInfo* root = n->Record()->RootInfo;
            targets.push_back({ n->Record(), root ? root->No : 0, TRepoUIProc::GetNumbersPath(n),
                TRepoUIProc::GetNamesPath(n), root ? root->Name : std::string() });
        }
    });
    TStreamData& p = NewRepoRequest(thread, 25, ui_.GetMainPrjNo());
    p.WriteIntegerByName(days, "EXPIRE");
    WriteDirTargets(p, targets);
    TRequestTexts texts { "SUB_REPO_DIR_EXPIRE", {}, "Change Directory Expiration",
        "Cannot modify" };
    texts.StatusFailure = TargetNotFound(targets);
    if (WorkerExchange(thread, texts)) {
        thread->SyncMethod([&] {
            for (const Target& t : targets) {
                t.dir->ExpDays = days;
            }
        });
        for (const Target& t : targets) {
            ui_.AddLogLine("Change Directory Expiration : [" + t.rootName + "] " + t.names + " - " + text,
                TRepoLogColour::Green, thread);
        }
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
