#include "platform/http_client.h"

#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

QMutex g_caMutex;
QList<QSslCertificate> g_caOverride;

QList<QSslCertificate> TrustedRoots(const HttpOptions& options)
{
    if (!options.caCertificates.isEmpty()) return options.caCertificates;
    // The list is copied under the lock, so a later SetHttpCaCertificates affects only transfers
    // started after it.
    QMutexLocker lock(&g_caMutex);
    return g_caOverride;
}

bool IsHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

}  // namespace

void SetHttpCaCertificates(const QList<QSslCertificate>& certificates)
{
    QMutexLocker lock(&g_caMutex);
    g_caOverride = certificates;
}

bool IsFetchableUrl(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

HttpTransfer::HttpTransfer(const HttpOptions& options) : options_(options) {}

HttpTransfer::~HttpTransfer()
{
    Abort();
}

bool HttpTransfer::Start(const QUrl& url, const QString& targetPath)
{
    if (!IsFetchableUrl(url)) return false;
    // A thread that QThread did not start gets its event dispatcher with its first event loop,
    // which the caller makes only after this returns; the time-out timer needs one now.
    if (!QThread::currentThread()->eventDispatcher()) {
        QEventLoop makesTheDispatcher;
    }
    currentUrl_ = url;
    if (!targetPath.isEmpty()) {
        targetPath_ = targetPath;
        file_ = std::make_unique<QTemporaryFile>(targetPath + QStringLiteral(".XXXXXX"));
        if (!file_->open()) {
            file_.reset();
            return false;
        }
    }

    manager_ = new QNetworkAccessManager(this);
    if (!options_.useProxy) manager_->setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest request(url);
    // Every redirect followed is looked at in OnRedirected, so none leaves http/https or drops
    // to http. Not followed, a 3xx ends the reply and fails on its status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         options_.followRedirects ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                  : QNetworkRequest::ManualRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> roots = TrustedRoots(options_);
    if (!roots.isEmpty()) ssl.setCaCertificates(roots);
    request.setSslConfiguration(ssl);

    reply_ = manager_->get(request);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &HttpTransfer::OnMetaData);
    connect(reply_, &QNetworkReply::readyRead, this, &HttpTransfer::OnReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &HttpTransfer::OnReplyFinished);
    connect(reply_, &QNetworkReply::redirected, this, &HttpTransfer::OnRedirected);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this,
            [this] { Fail(QStringLiteral("timed out"), true); });
    timer_->start(options_.timeoutMs > 0 ? options_.timeoutMs : 1);
    // No transfer runs without its time-out.
    if (!timer_->isActive()) {
        Abort();
        return false;
    }
    return true;
}

void HttpTransfer::OnMetaData()
{
    if (state_ != State::Running) return;
    bool known = false;
    // An oversized body can fail here on its announced length alone. Without a usable length,
    // known stays false and the count in OnReadyRead decides.
    const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && options_.maxBytes >= 0 && length > options_.maxBytes)
        Fail(QStringLiteral("announced body larger than allowed"), true);
}

void HttpTransfer::OnReadyRead()
{
    if (state_ != State::Running) return;
    // A redirect's own body is not part of the result.
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        reply_->readAll();
        return;
    }
    const QByteArray chunk = reply_->readAll();
    received_ += chunk.size();
    // The cap itself is still accepted: with maxBytes 10, 8 bytes and then 2 pass, while 8 and
    // then 3 make 11 and fail before the chunk is stored.
    if (options_.maxBytes >= 0 && received_ > options_.maxBytes) {
        Fail(QStringLiteral("body larger than allowed"), true);
        return;
    }
    if (file_) {
        if (file_->write(chunk) != chunk.size()) Fail(QStringLiteral("cannot write the file"), true);
    } else {
        body_.append(chunk);
    }
}

void HttpTransfer::OnRedirected(const QUrl& url)
{
    if (state_ != State::Running) return;
    // The reply's own address may already be the new one: compare with the last allowed.
    if (!IsFetchableUrl(url) || (IsHttps(currentUrl_) && !IsHttps(url))) {
        Fail(QStringLiteral("redirect refused"), true);
        return;
    }
    // Moving this forward on each hop lets the whole chain count: http to https passes, and a
    // following hop back to http is refused.
    currentUrl_ = url;
    // Under the user-verified policy the reply follows the redirect only after this signal.
    Q_EMIT reply_->redirectAllowed();
}

void HttpTransfer::OnReplyFinished()
{
    if (state_ != State::Running) return;
    if (reply_->error() != QNetworkReply::NoError) {
        Fail(reply_->errorString(), true);
        return;
    }
    // Takes bytes still buffered in the reply. That call may itself fail the transfer, on the cap
    // or on a write error, so the state is checked again before going on.
    OnReadyRead();
    if (state_ != State::Running) return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The reply can end without a network error and still have no 2xx status, for instance a 304,
    // which counts as a failure here.
    if (status < 200 || status > 299) {
        Fail(QStringLiteral("HTTP status %1").arg(status), true);
        return;
    }
    bool known = false;
    const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // A body without an announced length is taken as it came; otherwise a count that differs fails
    // the transfer, so a short file never replaces the target.
    if (known && length != received_) {
        Fail(QStringLiteral("body of %1 bytes, %2 announced").arg(received_).arg(length), true);
        return;
    }
    Succeed();
}

void HttpTransfer::Succeed()
{
    // The rename comes before the state changes: Fail acts only while Running, so it can still
    // report a rename that went wrong.
    if (file_ && !PutFileInPlace()) {
        Fail(QStringLiteral("cannot put the file in place"), true);
        return;
    }
    state_ = State::Succeeded;
    Cleanup(false);
    // The queued call has this object as its context, so destroying the transfer first drops the
    // signal.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(true); }, Qt::QueuedConnection);
}

void HttpTransfer::Fail(const QString& why, bool announce)
{
    // Only the first ending counts. This also makes Abort, and so the destructor, harmless after a
    // transfer has ended.
    if (state_ != State::Running) return;
    state_ = State::Failed;
    error_ = why;
    body_.clear();
    file_.reset();  // removes the temporary file
    Cleanup(true);
    if (announce)
        QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(false); }, Qt::QueuedConnection);
}

// rename() replaces an older target in one step. The file is not synced to disk: callers read
// it at once, and a sync would cost more than the transfer on a fast network.
bool HttpTransfer::PutFileInPlace()
{
    // Closing flushes buffered bytes, so a late write error shows in error() before the old target
    // is replaced.
    file_->close();
    if (file_->error() != QFileDevice::NoError) return false;
    if (std::rename(QFile::encodeName(file_->fileName()).constData(),
                    QFile::encodeName(targetPath_).constData()) != 0)
        return false;
    file_->setAutoRemove(false);
    file_.reset();
    return true;
}

void HttpTransfer::Abort()
{
    Fail(QStringLiteral("aborted"), false);
}

void HttpTransfer::Cleanup(bool abortReply)
{
    if (timer_) timer_->stop();
    // Null when Start failed before sending the request.
    if (!reply_) return;
    // The reply may be the sender of the signal being handled: never delete it here.
    disconnect(reply_, nullptr, this, nullptr);
    // abort() makes the reply emit finished, so the disconnect above must come first to keep that
    // signal out of this object.
    if (abortReply) reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
}

std::unique_ptr<HttpTransfer> StartHttpGet(const QUrl& url, const HttpOptions& options)
{
    std::unique_ptr<HttpTransfer> transfer(new HttpTransfer(options));
    if (!transfer->Start(url, QString())) return nullptr;
    return transfer;
}

std::unique_ptr<HttpTransfer> StartHttpDownload(const QUrl& url, const QString& targetPath,
                                                const HttpOptions& options)
{
    if (targetPath.isEmpty()) return nullptr;
    std::unique_ptr<HttpTransfer> transfer(new HttpTransfer(options));
    if (!transfer->Start(url, targetPath)) return nullptr;
    return transfer;
}

HttpGetResult FetchHttp(const QUrl& url, const HttpOptions& options)
{
    std::unique_ptr<HttpTransfer> transfer = StartHttpGet(url, options);
    // Without a target file, Start can fail only on the URL, so this text fits every null result.
    if (!transfer) return {false, {}, QStringLiteral("not an http or https address")};
    QEventLoop loop;
    QObject::connect(transfer.get(), &HttpTransfer::finished, &loop, &QEventLoop::quit);
    // finished() is queued, so it cannot have been emitted before the loop runs.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return {transfer->Succeeded(), transfer->Body(), transfer->ErrorText()};
}
