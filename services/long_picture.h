#pragma once
// The hook of the long-picture module "合成长图.exe": hands the marked rows of the saved-file list
// over in "hc.ini", or fetches the module from the maker's host. The program never starts it.
#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>

// The company and product names a genuine module carries in its version information.
QString LongPictureModuleCompany();
QString LongPictureModuleProduct();

// True when the file's version information names the maker and the module.
bool IsGenuineLongPictureModule(const QString& path);

// Writes section "图片" of "hc.ini" anew: key r = path of marked row r, then an empty end mark
// one past the last row.
void WriteLongPictureHandOver();

// Installs module bytes fetched from address when their SHA-256 matches setting "模块校验":
// written beside the old module and renamed over it only when complete, mode 0644. Says why
// when it refuses or fails; the old module then stays as it was.
void InstallLongPictureModule(const QString& address);

// Tool-bar button 8 "长图合成".
void OpenLongPictureModule();

// Test seam: sets the mode of a module about to be put in place instead of the file system
// (nullptr: the real mode change).
void SetModuleModeSetterForTests(std::function<bool(QFileDevice& file, QFileDevice::Permissions mode)> setter);
