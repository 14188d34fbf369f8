#include "services/update_check.h"

#include "app/entry.h"
#include "app/globals.h"
#include "app/settings_store.h"
#include "platform/dialogs.h"
#include "platform/ini_store.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "services/maker_host.h"
#include "ui/main_ui.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QPixmap>

#include <atomic>
#include <mutex>
#include <thread>

namespace {
const QString kSection = QStringLiteral("信息");
constexpr qint64 kMaxPageBytes = 1 << 20;
constexpr qint64 kMaxAdvertBytes = 2 << 20;
constexpr int kMaxAdverts = 20;
constexpr int kAdvertIntervalMs = 3000;
// A picture whose full size holds more pixels is not decoded: some formats decode whole before
// they scale, and an advert should never cost more than about 128 MB on the way.
constexpr qint64 kMaxAdvertPixels = 32 << 20;

// The file both checks share.
std::mutex g_pageFileMutex;

// Threads and the generation their results belong to; a stop drops every later result.
std::jthread g_checkThread;
std::jthread g_menuThread;
// Raised by StopUpdateCheck; an answer is shown only if the number its request carries is still
// the current one.
std::atomic<int> g_generation{0};
bool g_menuCheckRunning = false;

struct CheckRequest {
    QString pageAddress;  // empty: no host, no request
    QString iniPath;
    QString marker;
    QSize advertBox;
    int generation = 0;
};

CheckRequest NewRequest()
{
    const QString dir = PrivateTempDir();
    return {MakerPageAddress(QStringLiteral("/up/plra.html")), dir.isEmpty() ? QString() : dir + QStringLiteral("/qeplra.ini"),
            UpdatePageMarker(), MainUi().广告图片 ? MainUi().广告图片->contentsRect().size() : QSize(), g_generation};
}

// Without a host, or after a stop, the facts stay unmarked. A failed fetch gives an empty page,
// which still goes through ReadUpdatePage and replaces what an earlier check left in the file.
UpdatePageFacts FetchPage(const CheckRequest& request, std::stop_token stop)
{
    if (request.pageAddress.isEmpty()) return {};
    const QByteArray page = FetchWebBytes(request.pageAddress, kMaxPageBytes, stop);
    if (stop.stop_requested()) return {};
    return ReadUpdatePage(page, request.iniPath, request.marker);
}

// Runs on the window thread later, unless the checks were stopped meanwhile.
void PostToWindow(int generation, std::function<void()> call)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [generation, call = std::move(call)] {
            // Tested when the call runs, not when it is queued, since a stop or the window's end
            // can fall in between.
            if (generation == g_generation && MainUi().window) call();
        },
        Qt::QueuedConnection);
}

void ShowNewVersion(const QString& caption, const QString& address)
{
    MainUi().标签16->setText(caption);
    MainUi().标签16->setCursor(Qt::PointingHandCursor);
    UpdateAddress = address;
}

// The version step of the thread.
void ShowCheckOutcome(const UpdatePageFacts& facts)
{
    if (!facts.marked)
        MainUi().标签16->setText(QStringLiteral("网络连接失败,请手动更新"));
    else if (facts.version == OwnVersionText())
        MainUi().标签16->setText(QStringLiteral("已更新到最新版本"));
    else
        ShowNewVersion(QStringLiteral("发现新版本,点击查看"), facts.downloadAddress);
}

// Only the pixmap is made here; the picture was decoded on the check thread.
void ShowAdvert(int index)
{
    MainUi().广告图片->setPixmap(QPixmap::fromImage(AdvertList->value(index - 1).image));
}

// The list is handed over whole, so the window never sees it growing.
void PublishAdverts(const QList<AdvertRecord>& adverts)
{
    *AdvertList = adverts;
    // A single advert needs no timer. With several, the first appears only when the timer first
    // fires, after 3000 ms.
    if (adverts.size() == 1) {
        ShowAdvert(1);
        AdvertIndex = 1;
    } else if (adverts.size() > 1) {
        MainUi().广告时钟->start(kAdvertIntervalMs);
    }
}

void CheckUpdateAndAdverts(std::stop_token stop, const CheckRequest& request)
{
    const UpdatePageFacts facts = FetchPage(request, stop);
    if (stop.stop_requested()) return;
    PostToWindow(request.generation, [facts] { ShowCheckOutcome(facts); });
    if (!facts.marked) return;
    QList<AdvertRecord> adverts;
    for (qsizetype i = 0; i < facts.advertPictures.size() && !stop.stop_requested(); ++i) {
        const QByteArray picture = FetchWebBytes(facts.advertPictures[i], kMaxAdvertBytes, stop);
        adverts.append({picture, facts.advertAddresses[i], DecodeAdvertPicture(picture, request.advertBox)});
    }
    if (stop.stop_requested()) return;
    PostToWindow(request.generation, [adverts] { PublishAdverts(adverts); });
}

void UpdateCheckThreadEntry(std::stop_token stop, CheckRequest request)
{
    CheckUpdateAndAdverts(stop, request);
}

// The menu's steps after the fetch.
void AnswerMenuCheck(const UpdatePageFacts& facts)
{
    g_menuCheckRunning = false;
    if (!facts.marked) {
        ShowMessage(QStringLiteral("联网失败,请手动查看更新"), MbError);
        return;
    }
    if (facts.version == OwnVersionText()) {
        MainUi().标签16->setText(QStringLiteral("已更新到最新版本"));
        return;
    }
    ShowNewVersion(QStringLiteral("发现新版本"), facts.downloadAddress);
    if (ShowMessage(QStringLiteral("发现新版本，点击确定查看"), MbInfoOkCancel) == 0) OpenWebAddress(UpdateAddress);
}

void OpenShopPage()
{
    const QString address = ReadSetting(QStringLiteral("商城网址"));
    if (address.isEmpty())
        ShowMessage(QStringLiteral("未设置网址"), MbInfo);
    else
        OpenWebAddress(address);
}
}  // namespace

QString OwnVersionText()
{
    return QStringLiteral("PLRA V4.0");
}

QString UpdatePageMarker()
{
    return ReadSetting(QStringLiteral("更新校验"),
                       QStringLiteral("kPT2XZhBtZHPzengy434M67Y9cMD0A51TCa3A7OKgYeJkf42FJlIHIH9H9Y0iLho"));
}

QImage DecodeAdvertPicture(const QByteArray& bytes, const QSize& box)
{
    if (bytes.isEmpty() || box.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (!full.isValid() || qint64(full.width()) * full.height() > kMaxAdvertPixels) return {};
    // The box shows its picture stretched inside its frame; scaling while decoding keeps the
    // large formats small on the way (a JPEG is decoded at a fraction of its size).
    reader.setScaledSize(box);
    return reader.read();
}

UpdatePageFacts ReadUpdatePage(const QByteArray& page, const QString& iniPath, const QString& marker)
{
    const std::lock_guard lock(g_pageFileMutex);
    if (!WriteFileWithoutFollowing(iniPath, page)) return {};
    auto value = [&](const QString& key) { return ReadIniValue(iniPath, kSection, key); };
    UpdatePageFacts facts;
    facts.marked = !marker.isEmpty() && value(QStringLiteral("校验")) == marker;
    if (!facts.marked) return facts;
    facts.version = value(QStringLiteral("版本"));
    facts.downloadAddress = value(QStringLiteral("下载地址"));
    for (int n = 1; n <= kMaxAdverts; ++n) {
        const QString picture = value(QStringLiteral("AD") + QString::number(n));
        if (picture.isEmpty()) break;
        facts.advertPictures.append(picture);
        facts.advertAddresses.append(value(QStringLiteral("AD地址") + QString::number(n)));
    }
    return facts;
}

void StartUpdateCheck()
{
    RegisterWorkerStop(&StopUpdateCheck);
    // Must come before NewRequest: the stop raises the generation, and a request made earlier
    // would carry the old number and have its results dropped.
    StopUpdateCheck();
    g_checkThread = std::jthread(UpdateCheckThreadEntry, NewRequest());
    // A window that goes takes its checks with it.
    QObject::connect(MainUi().window, &QObject::destroyed, [] { StopUpdateCheck(); });
}

void StopUpdateCheck()
{
    ++g_generation;
    for (std::jthread* t : {&g_checkThread, &g_menuThread}) {
        t->request_stop();
        if (t->joinable()) t->join();
    }
    // The dropped answer would have cleared this flag; without the reset the menu item would stay
    // dead.
    g_menuCheckRunning = false;
}

void OnMainUpdateMenuSelected()
{
    // The fetch runs beside the window; a second request meanwhile is ignored.
    if (g_menuCheckRunning) return;
    g_menuCheckRunning = true;
    // With the flag down the previous thread has already posted its answer or been joined, so this
    // wait is short.
    if (g_menuThread.joinable()) g_menuThread.join();
    g_menuThread = std::jthread([request = NewRequest()](std::stop_token stop) {
        const UpdatePageFacts facts = FetchPage(request, stop);
        PostToWindow(request.generation, [facts] { AnswerMenuCheck(facts); });
    });
}

void OnMainUpdateLabelClick()
{
    if (!UpdateAddress.isEmpty()) OpenWebAddress(UpdateAddress);
}

void OnMainAdvertTimer()
{
    if (AdvertList->isEmpty()) return;
    // Wraps from the last advert to the first: with 3 adverts, 1, 2, 3 is followed by 1.
    AdvertIndex = AdvertIndex + 1 > AdvertList->size() ? 1 : AdvertIndex + 1;
    ShowAdvert(AdvertIndex);
}

void OnMainAdvertPictureMouseUp()
{
    // Before the first advert of a slideshow is shown the box is empty: the shop stands in.
    if (AdvertIndex >= 1 && AdvertIndex <= AdvertList->size())
        OpenWebAddress(AdvertList->at(AdvertIndex - 1).address);
    else
        OpenShopPage();
}
