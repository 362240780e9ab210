// The main window's side of the session: the sign-in page the connection drives, the
// presence it shows, and the pushes it hands on.
#include "client/mainwindow/srcClientMain.h"
#include "client/session/srcAlert.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSavedStrings.h"
#include "client/session/srcSessionWindows.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcPrjList.h"
#include "client/tasks/srcSelectUser.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTeams.h"
#include "foundation/MessengerTree.h"
#include "foundation/Unit_FileDir.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Tray.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

// TSignInView ---------------------------------------------------------------------------

void TfrmMain::ShowSignInInput(
    bool autoLogin, bool savePassword, const std::string& id, const std::string& password) {
    nbcMain->setCurrentWidget(pgLogin);
    nbcLogin->setCurrentWidget(pgLoginInput);
    cbAutoLogin->setChecked(autoLogin);
    cbSavePW->setChecked(savePassword);
    {
        const QSignalBlocker block(etID);
        etID->setText(plat::FromAnsi(id));
    }
    etPW->setText(plat::FromAnsi(password));
    // The caret waits in the first empty box (the ID box when both are filled), wherever
    // the body's focus fell when it went.
    (!etID->text().isEmpty() && etPW->text().isEmpty() ? etPW : etID)->setFocus();
    FormResize();
    if (mainSock_) {
        mainSock_->SetState(mainSock_->State());
    }
}

void TfrmMain::ShowSignInProgressPage() {
    nbcMain->setCurrentWidget(pgLogin);
    nbcLogin->setCurrentWidget(pgLoginProcess);
    FormResize();
}

void TfrmMain::SetSignInStatusText(const std::string& text) {
    lblLoginStatus->setText(plat::FromAnsi(text));
}

void TfrmMain::SetSignInProgress(int64_t maximum, int64_t position) {
    // The bar counts in thousandths, so that large totals fit its int range.
    pgbLogin->setRange(0, 1000);
    pgbLogin->setValue(maximum > 0
            ? static_cast<int>(std::clamp<int64_t>(position * 1000 / maximum, 0, 1000))
            : 0);
}

void TfrmMain::SetCaption(const std::string& caption) {
    setWindowTitle(plat::FromAnsi(caption));
}

void TfrmMain::SetMainTimerInterval(int ms) {
    SetTimerInterval(ms);
}

void TfrmMain::ShowSignInError(const std::string& text, const std::string& caption) {
    MessageBox(plat::FromAnsi(text), plat::FromAnsi(caption), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

void TfrmMain::ShowSignedIn(bool administrator) {
    sbMain->showMessage(QStringLiteral("Logged on at ")
        + QLocale::c().toString(
            QDateTime::currentDateTime(), QStringLiteral("dd/MMM/yy hh:mm:ss")));
    if (QTreeWidgetItem* first = selectUser_->tvUser->topLevelItem(0)) {
        first->setExpanded(true);
    }
    keywordHistory_->LoadFromFile(ClientConfig->GetFiltersListFile(), mainSock_->UserNo);
    LoadAddressHistory();
    SetConsoleTabs(administrator);
    nbcMain->setCurrentWidget(pgBody);
    fitContactPane();
    UpdateOpenedButton(true);

    ClientConfig->ALogin = cbAutoLogin->isChecked();
    ClientConfig->SavePW = cbSavePW->isChecked();
    if (ClientConfig->SavePW) {
        // The sign-in has just sent both, so both have their bytes in the code page.
        const std::string id = plat::AnsiCodec::FromUnicode(etID->text()).value_or("");
        const std::optional<std::string> password = etPW->text() == SavedPasswordPlaceholder
            ? std::nullopt
            : plat::AnsiCodec::FromUnicode(etPW->text());
        const bool kept = ClientConfig->SetSavedSignIn(
            id, password ? std::optional<std::string_view>(*password) : std::nullopt);
        if (!kept && !toldPasswordNotSaved_) {
            toldPasswordNotSaved_ = true;
            // After the sign-in has ended, not inside it.
            QTimer::singleShot(0, this, [this] {
                MessageBox(QStringLiteral("The password can not be saved on this desktop, "
                                          "because no keyring (Secret Service) answers. Only "
                                          "the ID is kept; type the password at each sign-in."),
                    QStringLiteral("Information"), MB_OK | MB_ICONINFORMATION);
            });
        }
    } else {
        ClientConfig->ClearSavedSignIn();
    }
    etPW->clear();

    const TIntArray& groups = selectUser_->GetOwnGroups();
    loginIdentity_ = { mainSock_->UserNo, administrator, {} };
    for (int i = 0; i < groups.Count(); ++i) {
        loginIdentity_.GroupNos.push_back(groups.GetItem(i));
    }
}

void TfrmMain::ClickSignIn() {
    if (!mainSock_ || !mainSock_->AutoSignInPending) {
        btnLoginClick();
        return;
    }
    // The automatic re-sign-in clicks as the person would, with what the page holds: the
    // saved ID and password, or nothing, when the settings keep none. Then the page waits for
    // the person, without the box each tick would bring.
    const bool filled = !etID->text().trimmed().isEmpty() && !etPW->text().isEmpty()
        && !(chkSwitchID->isChecked() && etSwitchID->text().trimmed().isEmpty());
    if (filled) {
        btnLoginClick();
    }
    if (!mainSock_ || signedIn() || !mainSock_->AutoSignInPending) {
        return;
    }
    // A refusal in the seconds after the server comes back does not end the re-sign-in: it
    // stays pending, silently, until one succeeds or the user cancels it.
    if (filled) {
        mainSock_->ShowSignInProgress();
    } else {
        mainSock_->SetAutoSignInPending(false);
        mainSock_->ShowSignInPage();
    }
}

// TSessionMainWindow: what the main window holds itself; the session hands the rest on -------

bool TfrmMain::LoadTeams(TSockClient& connection, int32_t teamGroupNo, TCmdPacket& packet) {
    const TTeamsLogin login { userTree_.get(), ClientConfig->LoginUser, connection.UserNo,
        ClientConfig->CanChangeOwners };
    return Teams->Load(connection, teamGroupNo, packet, packet, login);
}

void TfrmMain::ClearSessionViews() {
    if (alerts_) {
        alerts_->Clear();
    }
    // The session's requests end with it, and a window opened across its end is not kept;
    // its windows go once their workers have ended.
    // A lost connection leaves what the user was writing as it is, for his sign-in again.
    EndSessionWindows(mainSock_ && mainSock_->AutoSignInPending);
    CancelAllRuns();
    CloseAllDetailViews();
    FreeBuddyRequests();
    // The teams point into the user tree, which the sign-out empties next.
    Teams->Clear();
    loginIdentity_ = {};
    if (prjList_) {
        prjList_->Clear();
    }
}

void TfrmMain::SaveAndClearUserData() {
    const std::string folder = ClientConfig->GetUserFolder();
    if (!folder.empty() && ForceFolders(folder)) {
        keywordHistory_->SaveToFile(ClientConfig->GetFiltersListFile(), mainSock_->UserNo);
    }
    SaveAddressHistory();
}

void TfrmMain::ClearTaskClipboard() {
    if (TaskClipBoard) {
        TaskClipBoard->Clear();
    }
}

// TSockClientMain::TPushTarget ----------------------------------------------------------

void TfrmMain::ShowPresence(uint8_t state, const TSockClientMain::TPresenceLook& look) {
    lblID->setText(plat::FromAnsi(look.UserLabel));
    lblID->setToolTip(lblID->text());
    // The status icon shares the tray's three pictures: signed out, available, away.
    const plat::ImageList icons = plat::MakeTrayIconList();
    QPixmap bitmap(icons.Width(), icons.Height());
    bitmap.fill(imgLoginState->palette().color(QPalette::Window));
    {
        QPainter painter(&bitmap);
        icons.Draw(painter, 0, 0, look.TrayImage);
    }
    imgLoginState->setPixmap(bitmap);
    SetTrayIcon(look.TrayImage, plat::FromAnsi(look.TrayHint));
    const bool online = IsOnlineStatus(state);
    for (QAction* action :
        { mnAvailable, mnAway, mnLogout, trAvailable, trAway, trLogout, mnRegistColors }) {
        action->setEnabled(online);
    }
}

void TfrmMain::RequestContactRequests() {
    if (controllers_ != nullptr) {
        controllers_->RequestContactRequests(false);
    }
}

void TfrmMain::ShowPushBox(const std::string& text, const std::string& caption) {
    MessageBox(
        plat::FromAnsi(text), plat::FromAnsi(caption), MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
}

void TfrmMain::ShowPlainBox(const std::string& text) {
    MessageBox(plat::FromAnsi(text), QStringLiteral("Vantorelle"), MB_OK);
}

void TfrmMain::ShowServerMessage(const std::string& text, double date) {
    auto* window = new TfrmSvrMsg;
    window->ShowMessageText(plat::FromAnsi(text), date);
}

std::optional<std::string> TfrmMain::CloseProjectWindow(int32_t projectNo) {
    const auto it
        = std::find_if(detailViews_.begin(), detailViews_.end(), [projectNo](TDetailView* view) {
              return view->Kind() == 2 && view->ProjectNo() == projectNo;
          });
    if (it == detailViews_.end()) {
        return std::nullopt;
    }
    const std::string name = (*it)->RootName();
    CloseDetailView(*it);
    return name;
}

void TfrmMain::BroadcastRootLock(int32_t mainPrjNo, int32_t rootNo, bool locked) {
    TDetailViewHost::BroadcastRootLock(mainPrjNo, rootNo, locked);
}

void TfrmMain::BroadcastLogCounts(const TTaskBase& changed, const TDetailView* from) {
    TDetailViewHost::BroadcastLogCounts(changed, from);
    // My Containers shows the count too, beside the container's name.
    if (controllers_) {
        controllers_->ApplyLogCounts(changed);
    }
}
