/*
 * Converts text between UTF-8 and GBK with iconv, passing over input it cannot convert.
 */
#include "platform/gbk.h"

#include <iconv.h>

#include <cerrno>

namespace {

// One conversion through iconv; characters that cannot be converted are skipped.
QByteArray Convert(const char* to, const char* from, const QByteArray& in)
{
    if (in.isEmpty()) return {};
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    QByteArray out;
    // The loop never grows this buffer: 10 input bytes get 56 bytes of room, and a full buffer
    // ends the loop.
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
        // iconv has already moved src and dst past what it converted, so the loop resumes after
        // the skipped byte.
        if (errno == EILSEQ || errno == EINVAL) {
            // Skip one bad byte of input and go on.
            ++src;
            --srcLeft;
        } else {
            break;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - static_cast<qsizetype>(dstLeft));
    return out;
}

}  // namespace

QByteArray ToGbk(const QString& text)
{
    return Convert("GBK//TRANSLIT", "UTF-8", text.toUtf8());
}

QString FromGbk(const QByteArray& bytes)
{
    return QString::fromUtf8(Convert("UTF-8", "GBK", bytes));
}
