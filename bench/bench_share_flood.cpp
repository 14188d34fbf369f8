// A flood of datagrams that fail authentication (sealed under another key, or with a damaged
// tag), handed to the running program's datagram handler with "共享扫描仪" ticked, against a
// reference that does what every datagram used to cost: the key text read from boot.ini, its
// BLAKE2b hash taken as the key, and the secretbox opened under it.
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "bench/paired.h"
#include "bench/program_rig.h"
#include "share/datagram_handler.h"
#include "share/protocol.h"

#include <QHostAddress>

#include <sodium.h>

#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr int kDatagrams = 1000;
std::vector<QByteArray> g_flood;
const QHostAddress kSender(QStringLiteral("127.0.0.9"));

// Half sealed under another key text, half under the share key with one byte of the tag flipped.
void MakeFlood()
{
    const QString request = BuildRemoteScanRequest(QStringLiteral("127.0.0.9"), 2030, 3550, QStringLiteral("test:0"),
                                                   QStringLiteral("210"), QStringLiteral("297"), QStringLiteral("300"), 2);
    const ShareCipherKey foreign = DeriveShareCipherKey(QStringLiteral("zz9zz9"));
    for (int i = 0; i < kDatagrams; ++i) {
        QByteArray d = EncryptLanMessage(request, i % 2 ? foreign : ShareKey());
        if (i % 2 == 0) d[kCipherNonceBytes + i % kCipherMacBytes] = char(d[kCipherNonceBytes + i % kCipherMacBytes] ^ 1);
        g_flood.push_back(d);
    }
}

void Ours()
{
    for (const QByteArray& d : g_flood) OnMainDatagramDataArrived(d, kSender, 2030);
}

// The key as the handler used to get it for every datagram.
std::array<unsigned char, crypto_secretbox_KEYBYTES> KeyFromBootIni()
{
    const QString stored = ReadSetting(SettingKey::ShareKey);
    const QByteArray text = (stored.isEmpty() ? QStringLiteral("pl4v0s") : stored).toUtf8();
    std::array<unsigned char, crypto_secretbox_KEYBYTES> key{};
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(text.constData()),
                       static_cast<unsigned long long>(text.size()), nullptr, 0);
    return key;
}

void Reference()
{
    int opened = 0;
    for (const QByteArray& d : g_flood) {
        auto key = KeyFromBootIni();
        QByteArray plain(d.size() - kCipherNonceBytes - kCipherMacBytes, Qt::Uninitialized);
        const auto* nonce = reinterpret_cast<const unsigned char*>(d.constData());
        opened += crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + kCipherNonceBytes,
                                             static_cast<unsigned long long>(d.size() - kCipherNonceBytes), nonce,
                                             key.data()) == 0;
        sodium_memzero(key.data(), key.size());
    }
    benchmark::DoNotOptimize(opened);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (sodium_init() < 0) return 1;
    ProgramRig rig;
    if (!rig.Start()) return 1;
    MainUi().共享扫描仪->setChecked(true);
    MakeFlood();  // derives the share key: the handler finds it kept
    paired::Contest c;
    c.name = "share/failing-flood";
    c.ours = Ours;
    c.reference = Reference;
    c.goal = 0.2;
    c.what = "key text from boot.ini and BLAKE2b per datagram";
    paired::Main(argc, argv, {c}, 1.0, 7,
                 "Median ratio, ours / reference, over 1000 datagrams that fail authentication:");
    return 0;
}
