#pragma once
// A shown main window whose share messages are delivered by the test: datagrams go straight to
// the handler with the sender the test names, and what the program sends is recorded, not sent.
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "platform/local_addresses.h"
#include "platform/scanner.h"
#include "scan/scan_window_fixture.h"
#include "share/datagram_handler.h"
#include "share/lan_search.h"
#include "share/protocol.h"

#include <QHostAddress>

inline QString F(const QString& field) { return field + QChar(kFieldEnd); }
inline QString G(const QString& fields) { return fields + QChar(kGroupEnd); }

class ShareWindowTest : public ScanWindowTest {
protected:
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        EndAwaitingRemoteScanReplies();
        EndSharedScannerSearch();
        ScannerState = QStringLiteral("0");
        RemoteReplyCode = 0;
    }
    void TearDown() override
    {
        EndAwaitingRemoteScanReplies();
        SetWaitStepHookForTests(nullptr);
        ScanWindowTest::TearDown();
    }

    // "共享扫描仪" ticked and the picture server listening (on a free loopback port), as a
    // machine whose sharing started.
    void StartSharing()
    {
        ui().共享扫描仪->setChecked(true);
        ASSERT_TRUE(ui().服务器1->isListening() || ui().服务器1->listen(QHostAddress::LocalHost, 0));
        OwnServerPort = ui().服务器1->serverPort();
    }
    // The virtual scanner's sources in the device list, the listed ones shared.
    void ShareLocalDevices(const QStringList& shared)
    {
        ui().按钮1->click();
        ASSERT_GE(ui().组合框1->count(), 2);
        QString stored;
        for (const QString& name : shared) stored += F(name);
        ASSERT_TRUE(WriteSetting(SettingKey::SharedDevices, stored));
    }

    static void Deliver(const QString& text, const QString& sender, int port)
    {
        OnMainDatagramDataArrived(EncryptLanMessage(text, ShareKey()), QHostAddress(sender), static_cast<quint16>(port));
    }
    static void DeliverBytes(const QByteArray& bytes, const QString& sender, int port)
    {
        OnMainDatagramDataArrived(bytes, QHostAddress(sender), static_cast<quint16>(port));
    }

    // The texts sent so far, deciphered, as "address:port text".
    static QStringList Sent()
    {
        QStringList out;
        for (const SentDatagram& d : SentDatagrams())
            out << QStringLiteral("%1:%2 %3").arg(d.address).arg(d.port).arg(DecryptShareMessage(d.bytes, ShareKey()));
        return out;
    }

    static QString DiscoveryRequestFrom(const QString& address, int udp = 2030, int server = 3550)
    {
        return BuildDiscoveryRequest(address, udp, server);
    }
    static QString RemoteScanRequestFrom(const QString& address, const QString& device, int udp = 2030,
                                         const QString& resolution = QStringLiteral("50"))
    {
        return BuildRemoteScanRequest(address, udp, 3550, device, QStringLiteral("210"), QStringLiteral("297"),
                                      resolution, 2);
    }
};
