#pragma once
// The machine's IPv4 addresses: up, non-loopback interfaces, in a stable order (interface
// index, then address). Window thread.
#include <QStringList>

#include <optional>

QStringList MachineIpv4Addresses();

// Test seam: a fixed list replaces the interfaces (nullopt: the real ones again).
void SetMachineAddressesForTests(std::optional<QStringList> addresses);
