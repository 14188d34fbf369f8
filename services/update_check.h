#pragma once
// The update check and the advert slideshow. The check fetches the maker's information page on
// a thread of its own; its outcome and the advert list reach the window thread as queued calls,
// and only the window thread touches the controls and the program-wide variables.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// The program's own version text.
QString OwnVersionText();
// The page marker: setting "更新校验", or the built-in one when the key is missing.
QString UpdatePageMarker();

// What an information page says, read from "qeplra.ini" in the private temporary folder after
// the page was written there.
struct UpdatePageFacts {
    bool marked = false;  // "校验" equals the marker; nothing else is read otherwise
    QString version;
    QString downloadAddress;
    QList<QString> advertPictures;   // "AD1", "AD2", ... up to the first empty one, at most 20
    QList<QString> advertAddresses;  // "AD地址1", ... one per advert picture
};
// Writes page to iniPath and reads it back; two readings never interleave on the file.
UpdatePageFacts ReadUpdatePage(const QByteArray& page, const QString& iniPath, const QString& marker);

// An advert picture decoded for an advert box whose inside has the given size, stretched to it
// as the box shows it; null when the bytes are no picture or the picture is too large to decode safely.
// Runs on the check thread.
QImage DecodeAdvertPicture(const QByteArray& bytes, const QSize& box);

// Starts the check thread once (start-up).
void StartUpdateCheck();
// Joins the check threads; their pending results are dropped. Runs before exit.
void StopUpdateCheck();

void OnMainUpdateMenuSelected();
void OnMainUpdateLabelClick();
void OnMainAdvertTimer();
void OnMainAdvertPictureMouseUp();
