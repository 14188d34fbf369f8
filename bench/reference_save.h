#pragma once
// The reference the save benchmarks are measured against: libjpeg-turbo's tjCompress2 straight
// from a BMP file's bottom-up BGR rows.
#include "bench/photo_like_page.h"
#include "platform/bmp_codec.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <turbojpeg.h>

#include <cstdio>

namespace reference_save {

inline void WriteAll(const QString& path, const unsigned char* data, size_t size)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// The reference save of a BMP file's bytes: tjCompress2 at 4:2:0 from its rows, then the file
// written.
inline bool Jpeg(const QByteArray& bmp, int quality, const QString& target)
{
    BmpInfo info;
    if (!ReadBmpInfo(bmp, &info)) return false;
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, reinterpret_cast<const unsigned char*>(bmp.constData()) + info.dataOffset,
                               info.width, int(info.rowBytes), info.height, TJPF_BGR, &jpeg, &size,
                               TJSAMP_420, quality, TJFLAG_BOTTOMUP);
    tjDestroy(tj);
    if (rc == 0) WriteAll(target, jpeg, size);
    tjFree(jpeg);
    return rc == 0;
}

}  // namespace reference_save
