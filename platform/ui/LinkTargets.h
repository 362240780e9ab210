#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace plat {

// What a view does with a link that a document supplies: documents come from other
// users, so their targets never reach the shell unchecked.
enum class TLinkAction {
    InApp, // the caller's own address
    OpenUrl, // a web or mail address, through the desktop's URL handler
    AskOpenFile, // a local file, opened only after the user agrees
    Refuse, // an executable, a desktop entry, another scheme, nothing at all
};

// isInApp tells the suite's own addresses; isExecutable is asked about local files.
TLinkAction LinkActionFor(const QString& target, const std::function<bool(const QString&)>& isInApp,
    const std::function<bool(const QString& path)>& isExecutable);

// A file is executable when it has an execute bit or is a desktop entry or a script
// the desktop would run.
bool IsExecutableFile(const QString& path);

// The local path of a file target ("file:" URL or a path), empty for anything else.
QString LocalPathOfTarget(const QString& target);

// Opens a local file or folder with the desktop's program for it. False when none could be
// started, with the desktop's reason in why.
bool OpenLocalPath(const QString& path, QString* why = nullptr);

// Why a link that is refused is not followed, for the box that says so; empty without a target.
QString RefusedLinkReason(const QString& target, const std::function<bool(const QString& path)>& isExecutable);

// Carries the decision out: in-app targets go to inApp; local files are asked about
// (the target shown as plain text) before they open, and a file that will not open says why,
// as does a link that is refused.
void FollowLink(const QString& target, QWidget* parent,
    const std::function<bool(const QString&)>& isInApp,
    const std::function<void(const QString&)>& inApp);

} // namespace plat
