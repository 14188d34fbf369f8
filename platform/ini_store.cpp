#include "platform/ini_store.h"

#include "platform/gbk.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool failReadsForTests = false;

// How the file's text is stored: what editors write when they save an ini file as ANSI, as
// UTF-8 or as Unicode. A file is written back in the form it was read in.
enum class TextForm { Gbk, Utf8, Utf16Le };

// A file's lines as they are on disk (raw, for writing back) and decoded (for matching names:
// a GBK trail byte may equal ']' or an ASCII letter).
struct IniLines {
    TextForm form = TextForm::Gbk;
    QByteArray bom;
    QList<QByteArray> raw;   // without the line end
    QList<QByteArray> ends;  // CR LF, LF or CR as it was; empty after a last line without one
    QList<QString> text;
    QByteArray newLineEnd = "\r\n";  // for added lines: the file's first line end
};

enum class ReadResult { Read, Absent, Failed };

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString Trimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// Names compare with ASCII letters folded and every other character as it is.
bool SameName(const QString& a, const QString& b)
{
    // Folding ASCII letters never changes the length, so names of different sizes cannot match.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

// Section name of a "[name]" line, or a null string when the line is no section header.
QString SectionOf(const QString& line)
{
    const QString t = Trimmed(line);
    if (t.size() < 2 || t[0] != QLatin1Char('[')) return {};
    // The first closing bracket ends the name and the rest of the line is ignored: "[a] note"
    // gives "a".
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return {};
    QString name = Trimmed(t.mid(1, close - 1));
    // A blank name must not come back null, since callers take null to mean that the line is no
    // header.
    if (name.isNull()) name = QStringLiteral("");
    return name;
}

bool KeyOf(const QString& line, QString* key, QString* value)
{
    // The first equals sign splits the line, so "a=b=c" gives key "a" and value "b=c". A line with
    // nothing but blanks before the sign has no key.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) return false;
    *key = Trimmed(line.left(eq));
    if (key->isEmpty()) return false;
    if (value) {
        // One matching pair of quotes is removed after trimming, so blanks inside the quotes
        // survive. The size check keeps a lone quote as it is.
        QString v = Trimmed(line.mid(eq + 1));
        if (v.size() >= 2 && ((v.front() == QLatin1Char('"') && v.back() == QLatin1Char('"')) ||
                              (v.front() == QLatin1Char('\'') && v.back() == QLatin1Char('\''))))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

// The whole file, or Absent when there is no such file, or Failed when it exists but could not
// be read to its end.
ReadResult ReadAllBytes(const QString& path, QByteArray* out)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // Only ENOENT counts as absent. A file that exists but may not be opened is Failed, which
    // keeps WriteIniValue from replacing it.
    if (fd < 0) return errno == ENOENT ? ReadResult::Absent : ReadResult::Failed;
    char buffer[16384];
    ReadResult result = ReadResult::Read;
    for (;;) {
        if (failReadsForTests) {
            result = ReadResult::Failed;
            break;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            // A signal interrupted the read before any bytes came; this is no error, so try again.
            if (errno == EINTR) continue;
            result = ReadResult::Failed;
            break;
        }
        out->append(buffer, got);
    }
    ::close(fd);
    return result;
}

QString Decode(TextForm form, const QByteArray& bytes)
{
    switch (form) {
    case TextForm::Utf8: return QString::fromUtf8(bytes);
    case TextForm::Utf16Le: {
        QString text;
        text.reserve(bytes.size() / 2);
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text.append(QChar(char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8)));
        return text;
    }
    case TextForm::Gbk: break;
    }
    return FromGbk(bytes);
}

QByteArray Encode(TextForm form, const QString& text)
{
    switch (form) {
    case TextForm::Utf8: return text.toUtf8();
    case TextForm::Utf16Le: {
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    }
    case TextForm::Gbk: break;
    }
    return ToGbk(text);
}

// The form a byte-order mark at the start names, and the mark; GBK without one.
TextForm FormOf(const QByteArray& all, QByteArray* bom)
{
    if (all.startsWith("\xEF\xBB\xBF")) {
        *bom = all.left(3);
        return TextForm::Utf8;
    }
    if (all.startsWith("\xFF\xFE")) {
        *bom = all.left(2);
        return TextForm::Utf16Le;
    }
    return TextForm::Gbk;
}

// Splits at CR LF, LF and a lone CR, counted in the form's code units (no GBK or UTF-8 byte
// of a character equals CR or LF; in UTF-16 only the whole unit does).
void SplitLines(const QByteArray& all, qsizetype from, IniLines* lines)
{
    const qsizetype unit = lines->form == TextForm::Utf16Le ? 2 : 1, n = all.size();
    auto unitAt = [&](qsizetype i) -> char16_t {
        if (i + unit > n) return 0;
        return unit == 1 ? uchar(all[i]) : char16_t(uchar(all[i]) | uchar(all[i + 1]) << 8);
    };
    qsizetype start = from;
    for (qsizetype i = from; i < n;) {
        const char16_t u = unitAt(i);
        if (u != u'\r' && u != u'\n') {
            i += unit;
            continue;
        }
        const qsizetype endSize = u == u'\r' && unitAt(i + unit) == u'\n' ? 2 * unit : unit;
        lines->raw.append(all.mid(start, i - start));
        lines->ends.append(all.mid(i, endSize));
        i += endSize;
        start = i;
    }
    if (start < n) {
        lines->raw.append(all.mid(start));
        lines->ends.append(QByteArray());
    }
}

ReadResult ReadLines(const QString& path, IniLines* lines)
{
    QByteArray all;
    const ReadResult result = ReadAllBytes(path, &all);
    if (result != ReadResult::Read) return result;
    lines->form = FormOf(all, &lines->bom);
    SplitLines(all, lines->bom.size(), lines);
    lines->newLineEnd = !lines->ends.isEmpty() && !lines->ends.front().isEmpty()
                            ? lines->ends.front()
                            : Encode(lines->form, QStringLiteral("\r\n"));
    lines->text.reserve(lines->raw.size());
    for (const QByteArray& l : lines->raw) lines->text.append(Decode(lines->form, l));
    return result;
}

void InsertLine(IniLines* lines, qsizetype at, const QString& text)
{
    lines->raw.insert(at, Encode(lines->form, text));
    lines->ends.insert(at, lines->newLineEnd);
    lines->text.insert(at, text);
}

bool WriteLines(const QString& path, const IniLines& lines)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray all = lines.bom;
    for (qsizetype i = 0; i < lines.raw.size(); ++i) {
        all += lines.raw[i];
        // A last line without an end gets one when lines now follow it.
        all += lines.ends[i].isEmpty() && i + 1 < lines.raw.size() ? lines.newLineEnd : lines.ends[i];
    }
    if (out.write(all) != all.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace

bool IniCanHold(const QString& text)
{
    // Line breaks and NUL would split or cut the line; text that GBK cannot hold would come
    // back as something else.
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0)))
        return false;
    return FromGbk(ToGbk(text)) == text;
}

QString ReadIniValue(const QString& path, const QString& section, const QString& key,
                     const QString& fallback)
{
    IniLines lines;
    // A missing file and a failed read both give the fallback; the caller cannot tell them apart.
    if (ReadLines(path, &lines) != ReadResult::Read) return fallback;
    const QString sec = Trimmed(section), k = Trimmed(key);
    bool inSection = false;
    for (const QString& line : lines.text) {
        const QString s = SectionOf(line);
        if (!s.isNull()) {
            inSection = SameName(s, sec);
            continue;
        }
        if (!inSection) continue;
        QString lk, lv;
        if (KeyOf(line, &lk, &lv) && SameName(lk, k)) return lv;
    }
    return fallback;
}

bool WriteIniValue(const QString& path, const QString& section, const QString& key,
                   const QString& value)
{
    if (!IniCanHold(section) || !IniCanHold(key) || !IniCanHold(value)) return false;
    const QString sec = Trimmed(section), k = Trimmed(key);
    if (k.isEmpty()) return false;
    const QString newLine = k + QLatin1Char('=') + value;

    IniLines lines;
    // A file that exists but was not read in full is never replaced: its other settings would
    // be lost.
    if (ReadLines(path, &lines) == ReadResult::Failed) return false;
    qsizetype sectionStart = -1, lastInSection = -1, keyLine = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.text.size(); ++i) {
        const QString& line = lines.text[i];
        const QString s = SectionOf(line);
        if (!s.isNull()) {
            if (inSection) break;  // the section ended
            inSection = SameName(s, sec);
            if (inSection) sectionStart = lastInSection = i;
            continue;
        }
        if (!inSection) continue;
        QString lk;
        if (!Trimmed(line).isEmpty()) lastInSection = i;
        if (KeyOf(line, &lk, nullptr) && SameName(lk, k)) {
            keyLine = i;
            break;
        }
    }
    if (keyLine >= 0) {
        lines.raw[keyLine] = Encode(lines.form, newLine);  // keeps its own line end
    } else if (sectionStart >= 0) {
        InsertLine(&lines, lastInSection + 1, newLine);
    } else {
        if (!lines.text.isEmpty() && !Trimmed(lines.text.back()).isEmpty())
            InsertLine(&lines, lines.text.size(), QString());
        InsertLine(&lines, lines.text.size(), QLatin1Char('[') + sec + QLatin1Char(']'));
        InsertLine(&lines, lines.text.size(), newLine);
    }
    return WriteLines(path, lines);
}

bool RemoveIniSection(const QString& path, const QString& section)
{
    IniLines lines;
    const ReadResult read = ReadLines(path, &lines);
    if (read == ReadResult::Absent) return true;
    if (read == ReadResult::Failed) return false;
    const QString sec = Trimmed(section);
    IniLines kept = lines;
    kept.raw.clear();
    kept.ends.clear();
    kept.text.clear();
    bool inSection = false, removed = false;
    for (qsizetype i = 0; i < lines.text.size(); ++i) {
        const QString s = SectionOf(lines.text[i]);
        if (!s.isNull()) inSection = SameName(s, sec);
        if (inSection) {
            removed = true;
        } else {
            kept.raw.append(lines.raw[i]);
            kept.ends.append(lines.ends[i]);
            kept.text.append(lines.text[i]);
        }
    }
    return !removed || WriteLines(path, kept);
}

void SetIniReadErrorForTests(bool fail)
{
    failReadsForTests = fail;
}
