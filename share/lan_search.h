#pragma once
#include <QString>

// The LAN search: a discovery request to every host of the chosen local network, then one
// device-list entry per shared device found. Window thread; the sweep runs events between sends,
// so the datagram handler records replies as they arrive.

// True from the sweep's first send until AddSharedScannersToDeviceList returns: discovery
// replies are recorded only meanwhile, and only from the hosts the sweep sends to, so that a
// search holds at most one sharer per host of one network.
bool SharedScannerSearchRunning();
bool SearchSweepsAddress(const QString& address);
// Ends that time; AddSharedScannersToDeviceList does it as it returns.
void EndSharedScannerSearch();

void SearchSharedScanners();
void AddSharedScannersToDeviceList();
// The refresh's part when "搜索共享扫描仪" is ticked: busy panel, window disabled, the search, a
// 1000 ms pause, the shared entries, window enabled again.
void SearchAndListSharedScanners();

// The progress text after host i of 254.
QString SearchProgressText(int host);
