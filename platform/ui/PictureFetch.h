#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTextDocument;

namespace plat {

// Fetches the web pictures that pasted or imported HTML names, off the GUI thread, and
// gives them to the document. Only http and https, each picture within a size and a
// time; a name of another scheme or a local file is never read, so a document cannot
// carry off a file of the user's.
class TPictureFetcher : public QObject {
    Q_OBJECT
public:
    explicit TPictureFetcher(QTextDocument* doc, QObject* parent = nullptr);
    ~TPictureFetcher() override;

    // Starts a download for every picture of the document that has none yet.
    void FetchMissing();
    bool Busy() const { return !running_.isEmpty(); }
    void SetLimits(qint64 maxBytes, int timeoutMs);

    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    static constexpr int kTimeoutMs = 30000;

signals:
    // "Downloading <URL>..." while a picture comes, empty when none does.
    void Hint(const QString& text);
    // Every download started has ended.
    void Idle();

private:
    void Start(const QUrl& url);
    void Finished(QNetworkReply* reply);

    QPointer<QTextDocument> doc_;
    QNetworkAccessManager* network_;
    QSet<QUrl> running_;
    QSet<QUrl> tried_;
    qint64 maxBytes_ = kMaxBytes;
    int timeoutMs_ = kTimeoutMs;
};

} // namespace plat
