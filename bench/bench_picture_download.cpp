// A remote picture over loopback: an A4 page at 300 dpi (a 26 MB BMP) served by the picture
// responder on a thread of its own (the sharing machine) and fetched by the HTTP downloader
// into a file, timed to its end event, against a plain QTcpSocket that sends the same request
// and writes the same response into a file.
#include "bench/paired.h"
#include "platform/bmp_codec.h"
#include "platform/http_client.h"
#include "share/picture_responder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

QTemporaryDir* g_dir = nullptr;
QTcpServer* g_server = nullptr;
qint64 g_responseBytes = 0;
qint64 g_pictureBytes = 0;

QImage NoisyPage()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    std::mt19937 rng(9);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x) row[x] = rng() | 0xFF000000u;
    }
    return img;
}

QString Out(const char* name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}

// Ours: the downloader into "download.bmp", up to its end event.
bool Downloader()
{
    QFile::remove(Out("download.bmp"));
    HttpOptions options;
    options.useProxy = false;
    options.timeoutMs = 60000;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(g_server->serverPort()));
    auto transfer = StartHttpDownload(url, Out("download.bmp"), options);
    if (!transfer) return false;
    QEventLoop loop;
    QObject::connect(transfer.get(), &HttpTransfer::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return transfer->Succeeded() &&
           QFile(Out("download.bmp")).size() == g_pictureBytes;
}

// Reference: one socket, the request, every byte of the response appended to a file.
bool PlainSocket()
{
    QFile::remove(Out("plain.bin"));
    QFile file(Out("plain.bin"));
    if (!file.open(QIODevice::WriteOnly)) return false;
    QTcpSocket socket;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { file.write(socket.readAll()); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), g_server->serverPort());
    loop.exec();
    file.write(socket.readAll());
    file.close();
    return file.size() == g_responseBytes;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    const QByteArray picture = EncodeBmp24(NoisyPage());
    // The sharer runs on a thread of its own, as on another machine; both clients share it.
    QThread sharer;
    QObject onSharer;
    onSharer.moveToThread(&sharer);
    sharer.start();
    QTcpServer* server = nullptr;
    PictureResponder* responder = nullptr;
    QMetaObject::invokeMethod(
        &onSharer,
        [&] {
            server = new QTcpServer;
            if (!server->listen(QHostAddress::LocalHost, 0)) {
                delete server;
                server = nullptr;
                return;
            }
            responder = new PictureResponder(server, {[] { return true; }, [&picture] { return picture; }});
            responder->SetAwaitedRequester(QHostAddress(QHostAddress::LocalHost));
        },
        Qt::BlockingQueuedConnection);
    if (!responder) {
        sharer.quit();
        sharer.wait();
        return 1;
    }
    g_server = server;
    g_pictureBytes = picture.size();
    g_responseBytes = PictureResponseHeader(picture.size()).size() + picture.size();

    benchmark::Initialize(&argc, argv);
    paired::RegisterSummed("download/26MB", Downloader, PlainSocket, "a transfer failed");
    paired::MedianRatios rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double ratio = rep.Ratio("download/26MB");
    std::printf("\nMedian ratio, downloader / plain QTcpSocket into a file (%.1f MB): %.3f  limit 1.5  %s\n",
                picture.size() / 1e6, ratio, ratio >= 0 && ratio <= 1.5 ? "ok" : "TOO SLOW");
    QMetaObject::invokeMethod(
        &onSharer,
        [&] {
            delete responder;
            delete server;
        },
        Qt::BlockingQueuedConnection);
    sharer.quit();
    sharer.wait();
    benchmark::Shutdown();
    return 0;
}
