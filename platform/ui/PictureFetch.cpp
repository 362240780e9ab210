/*
 * Downloads the web pictures a document names and stores them as its image resources. FetchMissing
 * walks the text and calls Start for each address that still lacks a picture; the manager's
 * finished signal leads to Finished, which decodes the bytes, adds the image and has the text laid
 * out again. tried_ remembers every address started, so a failed one is not asked for again by
 * this object, while running_ holds those under way and decides when Idle is sent.
 */
#include "platform/ui/PictureFetch.h"

#include "platform/ui/RichViewFormats.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

namespace plat {

namespace {

bool IsWeb(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

TPictureFetcher::TPictureFetcher(QTextDocument* doc, QObject* parent)
    : QObject(parent)
    , doc_(doc)
    , network_(new QNetworkAccessManager(this)) {
    // Qt's network work runs on a thread of its own; only the results come back here.
    connect(network_, &QNetworkAccessManager::finished, this, &TPictureFetcher::Finished);
}

TPictureFetcher::~TPictureFetcher() {
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) {
        reply->disconnect(this);
        reply->abort();
    }
}

void TPictureFetcher::SetLimits(qint64 maxBytes, int timeoutMs) {
    maxBytes_ = maxBytes;
    timeoutMs_ = timeoutMs;
}

void TPictureFetcher::FetchMissing() {
    if (!doc_) {
        return;
    }
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) {
                continue;
            }
            const QUrl url(f.toImageFormat().name());
            if (!IsWeb(url) || tried_.contains(url)) {
                continue;
            }
            const QImage have = doc_->resource(QTextDocument::ImageResource, url).value<QImage>();
            if (have.isNull() || IsUnreadPicture(have)) {
                Start(url);
            }
        }
    }
}

void TPictureFetcher::Start(const QUrl& url) {
    tried_.insert(url);
    running_.insert(url);
    QNetworkRequest request(url);
    // A redirect may go to another web address, never to another scheme.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(timeoutMs_);
    QNetworkReply* reply = network_->get(request);
    // The address as the document names it: after a redirect reply->url() is a different one, and
    // the image must be stored under the first.
    reply->setProperty("picture", url);
    connect(reply, &QNetworkReply::downloadProgress, reply,
        [this, reply](qint64 received, qint64 total) {
            // The total is -1 while the length is unknown, so the bytes received are checked as
            // well.
            if (received > maxBytes_ || total > maxBytes_) {
                reply->abort();
            }
        });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        if (!IsWeb(reply->url())) {
            reply->abort();
        }
    });
    emit Hint(QStringLiteral("Downloading %1...").arg(url.toString()));
}

void TPictureFetcher::Finished(QNetworkReply* reply) {
    reply->deleteLater();
    const QUrl url = reply->property("picture").toUrl();
    running_.remove(url);
    if (doc_ && reply->error() == QNetworkReply::NoError && IsWeb(reply->url())) {
        // One byte over the limit is enough to tell: with a limit of 100, 101 bytes read means too
        // large, and the data is dropped undecoded.
        const QByteArray bytes = reply->read(maxBytes_ + 1);
        const QImage image = bytes.size() <= maxBytes_ ? QImage::fromData(bytes) : QImage();
        if (!image.isNull()) {
            doc_->addResource(QTextDocument::ImageResource, url, image);
            // The pictures take their size in the layout.
            doc_->markContentsDirty(0, doc_->characterCount());
        }
    }
    // The address was taken out of running_ above whether it succeeded or failed, so a failed
    // picture does not keep Busy true or hold back Idle.
    if (running_.isEmpty()) {
        emit Hint(QString());
        emit Idle();
    } else {
        emit Hint(QStringLiteral("Downloading %1...").arg(running_.begin()->toString()));
    }
}

} // namespace plat
