#pragma once
// The program-wide variables: the one place where state shared between the handlers lives.
// They live from InitGlobals until ReleaseGlobals; only the window thread touches them, except
// the flags that are std::atomic.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class Canvas;
class ImageObject;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct RotationBaseRecord {
    QByteArray picture;
    float angle = 0.0f;  // accumulated free-rotation angle in degrees
};

struct PaperRecord {
    double width = 0;   // millimetres
    double height = 0;  // millimetres
};

struct SharerRecord {
    QString ip;
    int serverPort = 0;
    int udpPort = 0;
    QStringList deviceNames;
    QString shareName;
};

struct PartRecord {
    QByteArray picture;
    float angle = 0.0f;
};

struct AdvertRecord {
    QByteArray picture;
    QString address;
    // The picture decoded once, off the window thread, at the size of the advert box; null when
    // it cannot be decoded.
    QImage image;
};

// A control created at run time (part canvases, the whole-picture canvas); null once destroyed.
using UnitReference = QPointer<Canvas>;

// The task handed to the downloader of a remote picture. Only fields 1, 2, 3 and 15 matter to
// the remote scan; user name and password are kept but never sent.
struct DownloadTaskRecord {
    int field1 = 1;
    QString url;                                        // 2
    QString localFile;                                  // 3
    QString userName = QStringLiteral("anonymous");     // 4
    QString password = QStringLiteral("guest@pelora.invalid");  // 5
    int field6 = 1;
    int field7 = 0;
    int field8 = 20000, field9 = 20000, field10 = 20000;
    int field11 = 1000;
    int field12 = 20480;
    int field13 = 1024;
    int field14 = 0;
    std::function<void(int event)> onEvent;             // 15
    QString field16;
    int field17 = 1;
    QString extensions = QStringLiteral(".exe|.rar|.zip|.gif|.jpg|.mp3|.rm");  // 18
    QString field19, field20;
};

extern QByteArray CurrentPicture;
extern int QuietSave;
extern int LogFile;
extern QByteArray CropSourcePicture;
extern int CropConfirmed;
extern std::unique_ptr<Point> CropTopLeft;
extern std::unique_ptr<Point> CropBottomRight;
extern float CropScale;
extern std::unique_ptr<RotationBaseRecord> RotationBase;
extern QByteArray RotationFill;
extern int ServingRemoteScan;
extern QByteArray RemoteScanPicture;
extern QString ScannerState;
extern int SecondSlotPending;
extern QByteArray SecondSlotPicture;
extern int IdCopyFirstSide;
extern int IdCopySecondSide;
extern int CopyModeBase;
extern int CopyPrintPending;
extern int IdCopyNoPrint;
extern int PicturePending;
extern int ColourTolerance;
extern int MainCropDragging;
extern short MainCropHandle;
extern std::unique_ptr<QStringList> LocalAddresses;
extern QString ChosenLocalAddress;
extern int OwnUdpPort;
extern int OwnServerPort;
extern std::unique_ptr<QList<SharerRecord>> SharerList;
extern int ManualSplit;
extern UnitReference WholePictureCanvas;
extern std::unique_ptr<QList<UnitReference>> PartCanvases;
extern std::unique_ptr<QList<PartRecord>> PartRecords;
extern int ManualRotateMode;
extern int ManualRotateDragging;
extern Point ManualRotatePressPoint;
extern QString UpdateAddress;
extern std::unique_ptr<QList<PaperRecord>> PaperTable;
extern int PartCropDragging;
extern short PartCropHandle;
extern QString HttpClientId;
extern int MainCropNewFrame;
extern Point MainCropAnchor;
extern float ManualRotateAngle;
extern int AdvertIndex;
extern std::unique_ptr<QList<AdvertRecord>> AdvertList;
extern int PartCropNewFrame;
extern Point PartCropAnchor;
extern QString OwnShareName;
extern QString ReceivedShareName;
extern short RemoteReplyCode;
extern std::unique_ptr<DownloadTaskRecord> DownloadTask;
extern std::unique_ptr<QObject> Downloader;
extern int DownloadFailed;
extern std::unique_ptr<ImageObject> PartCropImage;
extern std::unique_ptr<ImageObject> MainCropImage;
extern std::atomic<int> FeederWaitFlag;
// 0 while the running acquisition may still bring a page; set by EndAcquisitionWithoutPage to
// 1 (waits end and report) or 2 (waits end silently: the user cancelled the device's dialog),
// cleared when the next scan starts.
extern int ScanEndedWithoutPage;

// Creates the record, list and object variables. Called once, first.
void InitGlobals();
// Releases every variable that owns memory or an outside object, in the program's order.
void ReleaseGlobals();
