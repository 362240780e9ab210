/*
 * Decides what happens to a link target and carries it out. FollowLink asks LinkActionFor for the
 * action, which sorts the target by scheme and local path, and then calls the application, hands
 * the address to the desktop, asks before opening a file, or shows why the link was refused. Each
 * function that sorts a target trims it first, so they agree on the same text. Opening a file goes
 * through OpenLocalPath, which collects Qt's warnings meanwhile to explain a failure.
 */
#include "platform/ui/LinkTargets.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <mutex>

namespace plat {

namespace {

QString SchemeOf(const QString& target) {
    const qsizetype colon = target.indexOf(u':');
    if (colon <= 1) {
        return {}; // none, or a drive letter
    }
    const QString scheme = target.left(colon);
    for (QChar c : scheme) {
        if (!c.isLetterOrNumber() && c != u'+' && c != u'-' && c != u'.') {
            return {};
        }
    }
    return scheme.toLower();
}

// What Qt says while it looks for a program: the reason a file did not open goes there.
class WarningCapture {
public:
    // The lock covers the installation too: a message from another thread that reaches Handle at
    // once waits until previous_ is set. There is one active_ for the whole process, so captures
    // must not overlap.
    WarningCapture() {
        std::lock_guard lock(mutex_);
        active_ = this;
        previous_ = qInstallMessageHandler(&WarningCapture::Handle);
    }
    ~WarningCapture() {
        // The earlier handler returns first; a call of Handle still under way then either finishes
        // with this object under the lock or finds active_ null and leaves it alone.
        qInstallMessageHandler(previous_);
        std::lock_guard lock(mutex_);
        active_ = nullptr;
    }
    QString Text() const {
        std::lock_guard lock(mutex_);
        return text_.join(u'\n');
    }

private:
    // The handler serves the whole process, so messages from other threads are captured as well.
    // Debug messages are passed on but not kept. The earlier handler runs after the lock is
    // released, because the mutex is not recursive and that handler is foreign code.
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtMessageHandler previous = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (active_) {
                if (type != QtDebugMsg) {
                    active_->text_.append(message);
                }
                previous = active_->previous_;
            }
        }
        if (previous) {
            previous(type, context, message);
        }
    }

    static inline std::mutex mutex_;
    static inline WarningCapture* active_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    QStringList text_;
};

} // namespace

bool OpenLocalPath(const QString& path, QString* why) {
    const QFileInfo info(path);
    if (!info.exists()) {
        if (why) {
            *why = QStringLiteral("No such file or directory");
        }
        return false;
    }
    // Installed just before the call, so the text holds only what was said during the attempt.
    WarningCapture warnings;
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))) {
        return true;
    }
    if (why) {
        const QString said = warnings.Text();
        *why = said.isEmpty() ? QStringLiteral("No program to open it was found.") : said;
    }
    return false;
}

QString LocalPathOfTarget(const QString& target) {
    const QString t = target.trimmed();
    if (t.isEmpty()) {
        return {};
    }
    const QString scheme = SchemeOf(t);
    if (scheme == u"file") {
        const QUrl url(t);
        // A file on another host is no local file.
        const bool here = url.host().isEmpty() || url.host() == u"localhost";
        return url.isLocalFile() && here ? url.toLocalFile() : QString();
    }
    // A bare path must start at the root or the home directory; a relative one such as
    // "docs/a.txt" names no base directory and gives an empty result.
    if (scheme.isEmpty() && (t.startsWith(u'/') || t.startsWith(u"~/"))) {
        return t;
    }
    return {};
}

bool IsExecutableFile(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    // The suffix alone decides here, even for a file that does not exist or lacks the execute bit.
    if (suffix == u"desktop" || suffix == u"sh" || suffix == u"exe" || suffix == u"bat"
        || suffix == u"cmd" || suffix == u"com" || suffix == u"jar" || suffix == u"appimage") {
        return true;
    }
    // Directories are left out because their execute bit means permission to enter them.
    return info.exists() && !info.isDir() && info.isExecutable();
}

TLinkAction LinkActionFor(const QString& target, const std::function<bool(const QString&)>& isInApp,
    const std::function<bool(const QString& path)>& isExecutable) {
    const QString t = target.trimmed();
    if (t.isEmpty()) {
        return TLinkAction::Refuse;
    }
    // The application is asked first, so its own addresses win even when they look like a web
    // address or a path.
    if (isInApp && isInApp(t)) {
        return TLinkAction::InApp;
    }
    const QString scheme = SchemeOf(t);
    if (scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"mailto") {
        return QUrl(t, QUrl::StrictMode).isValid() ? TLinkAction::OpenUrl : TLinkAction::Refuse;
    }
    const QString path = LocalPathOfTarget(t);
    if (!path.isEmpty()) {
        // An empty isExecutable leaves every local path to the question.
        return isExecutable && isExecutable(path) ? TLinkAction::Refuse : TLinkAction::AskOpenFile;
    }
    return TLinkAction::Refuse;
}

QString RefusedLinkReason(const QString& target, const std::function<bool(const QString& path)>& isExecutable) {
    const QString t = target.trimmed();
    if (t.isEmpty()) {
        return {};
    }
    // The action does not say why it was refused, so the path is tested again to choose the text.
    const QString path = LocalPathOfTarget(t);
    if (!path.isEmpty() && isExecutable && isExecutable(path)) {
        return QStringLiteral("This link names a program, and a link in a document never runs one:\n\n%1").arg(t);
    }
    return QStringLiteral("This link is not opened:\n\n%1").arg(t);
}

void FollowLink(const QString& target, QWidget* parent,
    const std::function<bool(const QString&)>& isInApp,
    const std::function<void(const QString&)>& inApp) {
    switch (LinkActionFor(target, isInApp, IsExecutableFile)) {
    case TLinkAction::InApp:
        if (inApp) {
            inApp(target.trimmed());
        }
        break;
    case TLinkAction::OpenUrl:
        QDesktopServices::openUrl(QUrl(target.trimmed(), QUrl::StrictMode));
        break;
    case TLinkAction::AskOpenFile: {
        const QString path = LocalPathOfTarget(target);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Open"),
            QStringLiteral("Open this file?\n\n%1").arg(path), QMessageBox::Yes | QMessageBox::No,
            parent);
        // The path comes from the document; left to detect the format, the box could render markup
        // in it and show something other than what is opened.
        box.setTextFormat(Qt::PlainText);
        QString why;
        if (box.exec() == QMessageBox::Yes && !OpenLocalPath(path, &why)) {
            QMessageBox failed(QMessageBox::Warning, QStringLiteral("Open"),
                QStringLiteral("Can not open file (%1)\n%2").arg(path, why), QMessageBox::Ok,
                parent);
            failed.setTextFormat(Qt::PlainText);
            failed.exec();
        }
        break;
    }
    case TLinkAction::Refuse:
        // A blank target has no reason, so it is passed over without a box.
        if (const QString why = RefusedLinkReason(target, IsExecutableFile); !why.isEmpty()) {
            QMessageBox box(QMessageBox::Information, QStringLiteral("Open"), why, QMessageBox::Ok, parent);
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(QMessageBox::Ok);
            box.exec();
        }
        break;
    }
}

} // namespace plat
