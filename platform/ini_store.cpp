/*
 * Reads and edits INI files of GBK text line by line, keeping lines it does not change as their
 * original bytes. ReadLines fills two lists with matching indexes: decoded text, used to find
 * sections and keys, and raw bytes, used for writing back. The read, write and remove functions
 * each load the file afresh and track the current section while walking the lines. Edits go back
 * through WriteLines, which replaces the whole file, so a failed read must stop an edit before
 * that point.
 */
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

// A file's lines as they are on disk (raw, for writing back) and decoded (for matching names:
// a GBK trail byte may equal ']' or an ASCII letter).
struct IniLines {
    QList<QByteArray> raw;
    QList<QString> text;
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
    while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == QLatin1Char('\r'))) --e;
    return s.mid(b, e - b);
}

// Works on undecoded bytes: GBK trail bytes start at 0x40, so a blank cut off here is never half
// of a character.
QByteArray TrimmedBytes(const QByteArray& b)
{
    qsizetype s = 0, e = b.size();
    while (s < e && (b[s] == ' ' || b[s] == '\t')) ++s;
    while (e > s && (b[e - 1] == ' ' || b[e - 1] == '\t' || b[e - 1] == '\r')) --e;
    return b.mid(s, e - s);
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

ReadResult ReadLines(const QString& path, IniLines* lines)
{
    QByteArray all;
    const ReadResult result = ReadAllBytes(path, &all);
    if (result != ReadResult::Read) return result;
    lines->raw = all.split('\n');  // each line keeps its '\r', if any
    // Splitting "a\nb\n" gives "a", "b" and an empty piece. Dropping that piece keeps WriteLines,
    // which ends each line with a newline, from adding a blank line on every save.
    if (!lines->raw.isEmpty() && lines->raw.back().isEmpty()) lines->raw.removeLast();
    lines->text.reserve(lines->raw.size());
    for (const QByteArray& l : lines->raw) lines->text.append(FromGbk(l));
    return result;
}

bool WriteLines(const QString& path, const QList<QByteArray>& lines)
{
    // QSaveFile writes to a temporary file and replaces the old one only in commit(), so a failed
    // write leaves the settings as they were.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray all;
    for (const QByteArray& l : lines) all += l + '\n';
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
    // Only the carriage return is added here; WriteLines adds the newline, giving a CRLF line.
    const QByteArray newLine = ToGbk(k) + '=' + ToGbk(value) + '\r';

    IniLines lines;
    // A file that exists but was not read in full is never replaced: its other settings would
    // be lost.
    if (ReadLines(path, &lines) == ReadResult::Failed) return false;
    // -1 means not found. An absent file leaves the lists empty, so all three stay -1 and the last
    // branch below builds a new file.
    qsizetype sectionStart = -1, lastInSection = -1, keyLine = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.text.size(); ++i) {
        const QString& line = lines.text[i];
        const QString s = SectionOf(line);
        if (!s.isNull()) {
            // Only the first section of this name is searched. A key added there comes before any
            // later section of the same name, so ReadIniValue finds it first.
            if (inSection) break;  // the section ended
            inSection = SameName(s, sec);
            if (inSection) sectionStart = lastInSection = i;
            continue;
        }
        if (!inSection) continue;
        QString lk;
        // Blank lines are not counted, so a new key goes above the gap before the next section:
        // for "[a]", "x=1", a blank and "[b]", lastInSection is 1 and the key is inserted at index
        // 2.
        if (!TrimmedBytes(lines.raw[i]).isEmpty()) lastInSection = i;
        if (KeyOf(line, &lk, nullptr) && SameName(lk, k)) {
            keyLine = i;
            break;
        }
    }
    QList<QByteArray>& raw = lines.raw;
    if (keyLine >= 0) {
        raw[keyLine] = newLine;
    } else if (sectionStart >= 0) {
        raw.insert(lastInSection + 1, newLine);
    } else {
        // Separates the new section with one blank line, unless the file is empty or already ends
        // in one.
        if (!raw.isEmpty() && !TrimmedBytes(raw.back()).isEmpty()) raw.append(QByteArray("\r"));
        raw.append('[' + ToGbk(sec) + "]\r");
        raw.append(newLine);
    }

    return WriteLines(path, raw);
}

bool RemoveIniSection(const QString& path, const QString& section)
{
    IniLines lines;
    const ReadResult read = ReadLines(path, &lines);
    if (read == ReadResult::Absent) return true;
    if (read == ReadResult::Failed) return false;
    const QString sec = Trimmed(section);
    QList<QByteArray> kept;
    bool inSection = false, removed = false;
    for (qsizetype i = 0; i < lines.text.size(); ++i) {
        const QString s = SectionOf(lines.text[i]);
        // The flag changes only at headers, so a matching header goes together with all lines up
        // to the next one, and lines before the first header are kept. Every section of this name
        // is removed.
        if (!s.isNull()) inSection = SameName(s, sec);
        if (inSection)
            removed = true;
        else
            kept.append(lines.raw[i]);
    }
    // When nothing matched, the call succeeds without rewriting the file.
    return !removed || WriteLines(path, kept);
}

void SetIniReadErrorForTests(bool fail)
{
    failReadsForTests = fail;
}
