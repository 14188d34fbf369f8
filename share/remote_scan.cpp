#include "share/remote_scan.h"

#include "app/globals.h"
#include "app/random_names.h"
#include "app/settings_store.h"
#include "platform/bmp_codec.h"
#include "platform/dialogs.h"
#include "platform/http_client.h"
#include "platform/paths.h"
#include "platform/wait.h"
#include "scan/acquisition_end.h"
#include "scan/picture_arrival.h"
#include "share/datagram_handler.h"
#include "share/protocol.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr short kNoReplyYet = -2;
constexpr int kWaitSteps = 100;
constexpr int kAcceptStepMs = 100;
constexpr int kPictureStepMs = 600;
constexpr int kTransferStepMs = 100;
constexpr int kDownloadSetting = 4096;
constexpr int kEventError = 9;
constexpr int kEventEnd = 4;

// Set by the downloader's own end event: the transfer wait looks at nothing else.
bool g_transferEnded = false;

void ShowFailure(const QString& text)
{
    ShowMessage(text, MbError);
}

// Reports nothing more; the waits for the page (auto-save, an ID-card second side) end at once.
void EndWithoutPicture()
{
    EndAcquisitionWithoutPage(true);
}

// Polls RemoteReplyCode in steps, counting them in 标签17. False when no reply came before the
// last step ended (a reply during the last step counts as none) or the window went.
bool WaitForReply(int stepMs)
{
    int n = 0;
    while (RemoteReplyCode == kNoReplyYet) {
        WaitOneStep(stepMs);
        ++n;
        if (!MainUi().window) return false;
        MainUi().标签17->setText(QString::number(n) + QLatin1Char('%'));
        if (n == kWaitSteps) return false;
    }
    return true;
}

// Reads the downloaded file and hands it over; the size is checked before the file is read.
void HandOverDownload(const QString& file)
{
    const qint64 size = QFileInfo(file).size();
    QByteArray bytes;
    if (size > 0 && size <= MaxPictureDownloadBytes()) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    }
    // The size comes from the picture itself; one that cannot be read is refused there.
    BmpInfo info;
    if (!ReadBmpInfo(bytes, &info)) info = BmpInfo{};
    OnRemotePictureReceived(bytes, info.width, info.height);
}

// Steps 11 to 15: the picture from the sharer's responder into the download file. True once
// it was handed over.
bool DownloadPicture(const SharerRecord& sharer)
{
    RemoteReplyCode = kNoReplyYet;
    const QString file = ChooseDownloadFile();
    const QString url = QStringLiteral("http://%1:%2/").arg(sharer.ip).arg(sharer.serverPort);
    DownloadTask->field1 = kDownloadSetting;
    DownloadTask->url = url;
    DownloadTask->localFile = file;
    DownloadTask->onEvent = [](int event) { PictureTransferEventThunk(event, 0, 0, 0, 0); };

    HttpOptions options;
    options.useProxy = false;
    // Only the sharer's own responder is asked; a redirect elsewhere is a failed transfer.
    options.followRedirects = false;
    options.timeoutMs = kWaitSteps * kTransferStepMs;
    options.maxBytes = MaxPictureDownloadBytes();
    DownloadFailed = 0;
    g_transferEnded = false;
    std::unique_ptr<HttpTransfer> transfer = StartHttpDownload(QUrl(url), file, options);
    if (!transfer) {
        ShowFailure(QStringLiteral("图片传送失败"));
        return false;
    }
    QObject::connect(transfer.get(), &HttpTransfer::finished, [](bool ok) {
        if (!ok) PictureTransferEventThunk(kEventError, 0, 0, 0, 0);
        PictureTransferEventThunk(kEventEnd, 0, 0, 0, 0);
    });
    Downloader = std::move(transfer);

    const bool ended = WaitSteps(kWaitSteps, kTransferStepMs, [] { return g_transferEnded; });
    if (!MainUi().window) return false;
    MainUi().图片框2->hide();
    if (!ended) {
        Downloader.reset();  // aborts it; its temporary file goes
        ShowFailure(QStringLiteral("图片传送失败"));
        return false;
    }
    if (DownloadFailed == 1) {
        ShowFailure(QStringLiteral("图片传送失败"));
        return false;
    }
    HandOverDownload(file);
    return true;
}

// Steps 6 to 15, after the request went out. True once a picture was handed over.
bool RunRemoteExchange(const SharerRecord& sharer)
{
    if (!WaitForReply(kAcceptStepMs)) {
        if (MainUi().window) ShowFailure(QStringLiteral("网络扫描仪未响应,错误代码：0x010"));
        return false;
    }
    // A quick sharer's "started" and "ready" can both come within one step; the later one stays.
    if (RemoteReplyCode == kRemoteScanReady) return DownloadPicture(sharer);
    if (RemoteReplyCode != kRemoteScanStarted) {
        if (RemoteReplyCode == kRemoteScanFailed)
            ShowFailure(QStringLiteral("扫描出错 错误代码：-1"));
        else if (RemoteReplyCode == 3)
            ShowFailure(QStringLiteral("扫描仪繁忙,扫描出错 错误代码：3"));
        return false;  // busy with another requester (2), or a code of no meaning: silently
    }
    MainUi().标签18->setText(QStringLiteral("等待传送"));
    RemoteReplyCode = kNoReplyYet;
    if (!WaitForReply(kPictureStepMs)) {
        if (MainUi().window) ShowFailure(QStringLiteral("传送图片获取超时"));
        return false;
    }
    if (RemoteReplyCode != kRemoteScanReady) return false;  // the sharer's scan failed after all
    return DownloadPicture(sharer);
}

}  // namespace

qint64 MaxPictureDownloadBytes()
{
    return 54 + 4 * kMaxBmpPixels;
}

QString ChooseDownloadFile()
{
    const QString usual = ProgramFile(QStringLiteral("download.bmp"));
    const QFileInfo info(usual);
    if (!info.exists() && !info.isSymLink()) return usual;
    if (QFile::remove(usual)) return usual;
    return ProgramFile(QStringLiteral("download") + MakeRandomName() + QStringLiteral(".bmp"));
}

void OnPictureTransferEvent(int event, int value1, int value2, int value3, int value4)
{
    if (event == kEventError) {
        DownloadFailed = 1;
    } else if (event == kEventEnd) {
        RemoteReplyCode = DownloadFailed == 1 ? -1 : 0;
        g_transferEnded = true;
    }
}

void PictureTransferEventThunk(int event, int value1, int value2, int value3, int value4)
{
    OnPictureTransferEvent(event, value1, value2, value3, value4);
}

void StartRemoteScan()
{
    MainControls& ui = MainUi();
    const QString entry = ui.组合框1->currentText();
    const QString device = entry.mid(entry.indexOf(QChar(kEntryJoin)) + 1);
    const QByteArray request = EncryptLanMessage(
        BuildRemoteScanRequest(ChosenLocalAddress, OwnUdpPort, OwnServerPort, device, ui.编辑框4->text(),
                               ui.编辑框5->text(), ui.编辑框1->text(), ui.组合框2->currentData().toInt()),
        ShareKey());
    const int k = ui.组合框1->currentData().toInt() / 100;
    if (k < 1 || k > SharerList->size()) {
        ShowFailure(QStringLiteral("共享扫描仪溢出,错误代码：0x010") + QString::number(k) + QStringLiteral("  ") +
                    QString::number(SharerList->size()));
        EndWithoutPicture();
        return;
    }
    const SharerRecord sharer = SharerList->at(k - 1);

    AwaitRemoteScanReplies(sharer.ip, sharer.udpPort);
    SendRawShareDatagram(request, sharer.ip, sharer.udpPort);
    RemoteReplyCode = kNoReplyYet;
    ui.图片框2->show();
    SetMainWindowEnabled(false);
    ui.标签18->setText(QStringLiteral("等待响应"));

    const bool handedOver = RunRemoteExchange(sharer);

    EndAwaitingRemoteScanReplies();
    if (!handedOver) EndWithoutPicture();
    if (!MainUi().window) return;
    MainUi().图片框2->hide();
    SetMainWindowEnabled(true);
}
