/*
 * Lists the machine's IPv4 addresses by asking Qt for the interfaces afresh on each call, unless a
 * fixed list is set, which is returned as it stands.
 */
#include "platform/local_addresses.h"

#include <QNetworkInterface>

#include <algorithm>

namespace {
// An empty list still counts as set and gives a machine without addresses.
std::optional<QStringList> g_fixed;
}

void SetMachineAddressesForTests(std::optional<QStringList> addresses)
{
    g_fixed = std::move(addresses);
}

QStringList MachineIpv4Addresses()
{
    if (g_fixed) return *g_fixed;
    QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    std::sort(interfaces.begin(), interfaces.end(),
              [](const QNetworkInterface& a, const QNetworkInterface& b) { return a.index() < b.index(); });
    QStringList out;
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack)) continue;
        QList<quint32> v4;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback()) v4.append(ip.toIPv4Address());
        }
        std::sort(v4.begin(), v4.end());
        for (quint32 a : v4) out.append(QHostAddress(a).toString());
    }
    return out;
}
