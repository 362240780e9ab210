/*
 * Lets the user pick a screen colour through the desktop portal over D-Bus. Available checks that
 * the portal is there with a new enough interface; Pick then makes a PickResponse, connects it to
 * the request's Response signal and sends the call without waiting. The answer comes through that
 * signal, while the call's own reply matters just when it is an error. Both ways end in Finish,
 * which hands the result on once and has the object delete itself.
 */
#include "platform/ui/PortalColorPick.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QUuid>

namespace plat {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Receives the one Response signal of a portal request, then goes.
class PickResponse : public QObject {
    Q_OBJECT
public:
    PickResponse(QObject* context, std::function<void(std::optional<QColor>)> done)
        : context_(context)
        , done_(std::move(done)) { }

public slots:
    void Response(uint response, const QVariantMap& results) {
        std::optional<QColor> color;
        const QVariant value = results.value(QStringLiteral("color"));
        // 0 means success; a cancelled request has another code and leaves the colour empty. The
        // colour arrives as a structure of three doubles from 0 to 1, still packed in a
        // QDBusArgument, and is read in the order red, green, blue.
        if (response == 0 && value.canConvert<QDBusArgument>()) {
            double r = 0, g = 0, b = 0;
            const QDBusArgument arg = value.value<QDBusArgument>();
            arg.beginStructure();
            arg >> r >> g >> b;
            arg.endStructure();
            color = QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
        }
        Finish(color);
    }

    void Finish(const std::optional<QColor>& color) {
        // done_ is skipped if the context has been destroyed, and emptied afterwards so that a
        // second call before the deferred deletion reports nothing.
        if (context_ && done_) {
            done_(color);
        }
        done_ = nullptr;
        deleteLater();
    }

private:
    QPointer<QObject> context_;
    std::function<void(std::optional<QColor>)> done_;
};

} // namespace

bool PortalColorPick::Available() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService)) {
        return false;
    }
    // PickColor came with version 2 of the interface.
    QDBusInterface props(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    // A blocking call; a failed reply counts as no colour pick.
    const QDBusReply<QDBusVariant> version = props.call(QStringLiteral("Get"), kScreenshot, QStringLiteral("version"));
    return version.isValid() && version.value().variant().toUInt() >= 2;
}

void PortalColorPick::Pick(QObject* context, std::function<void(std::optional<QColor>)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto* response = new PickResponse(context, std::move(done));
    // The request's path follows from the token, so the answer is heard even when it is
    // quicker than the reply naming the path.
    const QString token = QStringLiteral("quov") + QUuid::createUuid().toString(QUuid::Id128);
    // The portal forms the path from the caller's bus name without its colon and with underscores
    // for dots: :1.42 becomes 1_42, and the path ends in /request/1_42/ and the token.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    bus.connect(kService, path, kRequest, QStringLiteral("Response"), response,
        SLOT(Response(uint, QVariantMap)));
    QDBusInterface screenshot(kService, kPath, kScreenshot, bus);
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    QDBusPendingCallWatcher* watcher
        = new QDBusPendingCallWatcher(screenshot.asyncCall(QStringLiteral("PickColor"), QString(), options), response);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, response, [response](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            response->Finish(std::nullopt);
        }
    });
}

} // namespace plat

#include "PortalColorPick.moc"
