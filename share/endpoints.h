#pragma once
// The share endpoints: the UDP unit 数据报1 on 2030 (else 3050) and the picture responder's
// server 服务器1 on the first of 3550, 3560, ..., 3640 that listens. Window thread.

inline constexpr int kShareUdpPort = 2030;
inline constexpr int kShareUdpFallbackPort = 3050;
inline constexpr int kFirstPictureServerPort = 3550;
inline constexpr int kLastPictureServerPort = 3640;

// Binds 数据报1 on 2030, else 3050, unless it is bound already; OwnUdpPort becomes the bound
// port. False when neither port could be had.
bool BindShareDatagramUnit();
// Start-up with "共享扫描仪" ticked: the UDP endpoint, then the picture server.
void StartShareDatagramEndpoint();
void StartShareHttpServer();
// True while "共享扫描仪" is ticked and the picture server listens: requests are served.
bool SharingActive();

// Menu item "搜索共享扫描仪".
void OnMainSearchSharedScannersMenuSelected();
