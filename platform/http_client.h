#pragma once
// HTTP and HTTPS client over QNetworkAccessManager: a GET into memory and a download into a file
// that appears under its name only once the transfer is complete.
//
// Thread contract: a transfer belongs to the thread that starts it, and that thread must run
// events until the end (WaitSteps on the window thread; FetchHttp runs its own loop on a worker
// thread). Any thread will do, a std::thread included: the time-out runs from the start.
// finished() is emitted once, on that thread, queued: never inside a Start call or inside
// Abort(). Only http and https URLs (and redirects to them, never from https to http) are
// fetched; certificates are always checked.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;
class QTimer;

struct HttpOptions {
    // The whole transfer, from the start to the end event; a transfer still running then fails.
    int timeoutMs = 20000;
    // false: straight to the host, whatever proxy the application has (LAN picture downloads).
    bool useProxy = true;
    // false: a 3xx answer fails the transfer and nothing is asked of the address it names (a
    // peer's picture comes from the peer itself).
    bool followRedirects = true;
    // Largest body accepted, in bytes; a longer body (or a longer announced length) fails the
    // transfer. Negative: no cap.
    qint64 maxBytes = -1;
    // Trusted root certificates for https; empty: the override of SetHttpCaCertificates, else
    // the system's.
    QList<QSslCertificate> caCertificates;
};

class HttpTransfer : public QObject {
    Q_OBJECT
public:
    enum class State { Running, Succeeded, Failed };

    // Aborts a running transfer (a download's temporary file goes with it).
    ~HttpTransfer() override;

    State CurrentState() const { return state_; }
    bool Finished() const { return state_ != State::Running; }
    bool Succeeded() const { return state_ == State::Succeeded; }
    // The body of a GET (empty for a download).
    QByteArray Body() const { return body_; }
    // The file a download ends in (empty for a GET).
    QString TargetPath() const { return targetPath_; }
    // Why the transfer failed; empty while running and after success.
    QString ErrorText() const { return error_; }
    // Bytes of body received so far.
    qint64 BytesReceived() const { return received_; }

    // Ends a running transfer as failed without emitting finished(); a download's temporary
    // file is deleted and the target is left as it was.
    void Abort();

Q_SIGNALS:
    // The end of the transfer: true when the whole body arrived with a 2xx status (and, for a
    // download, the file is in place). Do not delete the transfer inside the slot; deleteLater
    // or reset it after the wait instead.
    void finished(bool ok);

private:
    friend std::unique_ptr<HttpTransfer> StartHttpGet(const QUrl&, const HttpOptions&);
    friend std::unique_ptr<HttpTransfer> StartHttpDownload(const QUrl&, const QString&,
                                                           const HttpOptions&);
    explicit HttpTransfer(const HttpOptions& options);
    bool Start(const QUrl& url, const QString& targetPath);
    void OnMetaData();
    void OnReadyRead();
    void OnReplyFinished();
    void OnRedirected(const QUrl& url);
    void Fail(const QString& why, bool announce);
    void Succeed();
    void Cleanup(bool abortReply);
    bool PutFileInPlace();

    HttpOptions options_;
    QNetworkAccessManager* manager_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QTimer* timer_ = nullptr;
    std::unique_ptr<QTemporaryFile> file_;  // beside the target, removed unless renamed onto it
    QString targetPath_;
    QUrl currentUrl_;
    QByteArray body_;
    QString error_;
    qint64 received_ = 0;
    State state_ = State::Running;
};

// True for an absolute http or https URL with a host.
bool IsFetchableUrl(const QUrl& url);

// Starts a GET into memory; nullptr when the URL is not fetchable.
std::unique_ptr<HttpTransfer> StartHttpGet(const QUrl& url, const HttpOptions& options = {});
// Starts a download into targetPath. The body goes to a temporary file beside the target,
// renamed onto the target only when complete; on failure or abort the target is untouched.
// nullptr when the URL is not fetchable or the temporary file cannot be made.
std::unique_ptr<HttpTransfer> StartHttpDownload(const QUrl& url, const QString& targetPath,
                                                const HttpOptions& options = {});

struct HttpGetResult {
    bool ok = false;
    QByteArray body;
    QString error;
};
// A whole GET for a worker thread: runs its own event loop (no user input) until the end.
HttpGetResult FetchHttp(const QUrl& url, const HttpOptions& options = {});

// Process-wide trusted roots for transfers whose options name none (empty: the system's).
// For a site's own certificate authority and for tests.
void SetHttpCaCertificates(const QList<QSslCertificate>& certificates);
