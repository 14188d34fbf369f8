#pragma once
// The remote branch of StartScan: asks the sharer of the selected shared entry for a scan,
// waits for its replies with the busy panel up, downloads the picture from the sharer's
// responder and hands it to OnRemotePictureReceived. Synchronous on the window thread; its waits
// run events, which is how the replies and the download's end arrive.
#include <QString>

#include <QtGlobal>

void StartRemoteScan();

// The downloader's events: 9 an error, 4 the end of the transfer.
void OnPictureTransferEvent(int event, int value1, int value2, int value3, int value4);
// The routine registered in DownloadTask; passes the five values on unchanged.
void PictureTransferEventThunk(int event, int value1, int value2, int value3, int value4);

// "download.bmp" in the program folder, deleting an older one; when that cannot be deleted,
// "download" + MakeRandomName() + ".bmp" beside it.
QString ChooseDownloadFile();
// The largest download taken as a picture: a 32-bit BMP of the reader's pixel cap.
qint64 MaxPictureDownloadBytes();
