/*
 * Defines the state the window's handlers share and decides when its heap-held part exists. The
 * plain flags start at zero, while each owning pointer stays null until InitGlobals fills it and
 * is null again after ReleaseGlobals, so a handler may dereference one only between those two
 * calls. Downloader is the exception: it is still null after InitGlobals.
 */
#include "app/globals.h"

#include "app/settings_store.h"
#include "picture/image_object.h"

QByteArray CurrentPicture;
int QuietSave = 0;
// Stays 0 when ts.log could not be opened, and WriteLogLine then writes nothing even with the menu
// item ticked.
int LogFile = 0;
QByteArray CropSourcePicture;
int CropConfirmed = 0;
std::unique_ptr<Point> CropTopLeft;
std::unique_ptr<Point> CropBottomRight;
float CropScale = 0.0f;
std::unique_ptr<RotationBaseRecord> RotationBase;
QByteArray RotationFill;
int ServingRemoteScan = 0;
QByteArray RemoteScanPicture;
QString ScannerState;
int SecondSlotPending = 0;
QByteArray SecondSlotPicture;
// The next accepted toolbar scan clears this flag, whereas IdCopySecondSide at 1 makes the toolbar
// ignore that press.
int IdCopyFirstSide = 0;
int IdCopySecondSide = 0;
int CopyModeBase = 0;
int CopyPrintPending = 0;
int IdCopyNoPrint = 0;
int PicturePending = 0;
int ColourTolerance = 0;
int MainCropDragging = 0;
short MainCropHandle = 0;
std::unique_ptr<QStringList> LocalAddresses;
QString ChosenLocalAddress;
int OwnUdpPort = 0;
int OwnServerPort = 0;
std::unique_ptr<QList<SharerRecord>> SharerList;
int ManualSplit = 0;
UnitReference WholePictureCanvas;
std::unique_ptr<QList<UnitReference>> PartCanvases;
std::unique_ptr<QList<PartRecord>> PartRecords;
int ManualRotateMode = 0;
int ManualRotateDragging = 0;
Point ManualRotatePressPoint;
QString UpdateAddress;
std::unique_ptr<QList<PaperRecord>> PaperTable;
int PartCropDragging = 0;
short PartCropHandle = 0;
QString HttpClientId;
int MainCropNewFrame = 0;
Point MainCropAnchor;
float ManualRotateAngle = 0.0f;
int AdvertIndex = 0;
std::unique_ptr<QList<AdvertRecord>> AdvertList;
int PartCropNewFrame = 0;
Point PartCropAnchor;
QString OwnShareName;
QString ReceivedShareName;
short RemoteReplyCode = 0;
std::unique_ptr<DownloadTaskRecord> DownloadTask;
std::unique_ptr<QObject> Downloader;
int DownloadFailed = 0;
std::unique_ptr<ImageObject> PartCropImage;
std::unique_ptr<ImageObject> MainCropImage;
std::atomic<int> FeederWaitFlag{0};
int ScanEndedWithoutPage = 0;

// Most flags are not set here, so a repeated call would replace the objects but leave
// PicturePending, for one, as it was.
void InitGlobals()
{
    CropBottomRight = std::make_unique<Point>();
    CropTopLeft = std::make_unique<Point>();
    RotationBase = std::make_unique<RotationBaseRecord>();
    LocalAddresses = std::make_unique<QStringList>();
    SharerList = std::make_unique<QList<SharerRecord>>();
    PartCanvases = std::make_unique<QList<UnitReference>>();
    PartRecords = std::make_unique<QList<PartRecord>>();
    PaperTable = std::make_unique<QList<PaperRecord>>();
    AdvertList = std::make_unique<QList<AdvertRecord>>();
    DownloadTask = std::make_unique<DownloadTaskRecord>();
    Downloader.reset();
    PartCropImage = std::make_unique<ImageObject>();
    MainCropImage = std::make_unique<ImageObject>();
    // Any text but "2" lets the toolbar start a scan.
    ScannerState = QStringLiteral("0");
    ScanEndedWithoutPage = 0;
}

// Worker threads must be joined before this runs, since it frees objects without locking.
void ReleaseGlobals()
{
    CurrentPicture.clear();
    CropSourcePicture.clear();
    CropBottomRight.reset();
    CropTopLeft.reset();
    RotationBase.reset();
    RotationFill.clear();
    RemoteScanPicture.clear();
    ScannerState.clear();
    SecondSlotPicture.clear();
    LocalAddresses.reset();
    ChosenLocalAddress.clear();
    SharerList.reset();
    // Drops only the weak references; the canvases themselves are not deleted by this.
    PartCanvases.reset();
    PartRecords.reset();
    UpdateAddress.clear();
    PaperTable.reset();
    HttpClientId.clear();
    AdvertList.reset();
    OwnShareName.clear();
    ReceivedShareName.clear();
    DownloadTask.reset();
    Downloader.reset();
    PartCropImage.reset();
    MainCropImage.reset();
    // The derived share key must not outlive the run in memory.
    ForgetShareKey();
}
