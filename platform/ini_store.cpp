#include "platform/ini_store.h"

#include "platform/gbk.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

namespace {

QByteArray Trimmed(const QByteArray& b)
{
    qsizetype s = 0, e = b.size();
    while (s < e && (b[s] == ' ' || b[s] == '\t')) ++s;
    while (e > s && (b[e - 1] == ' ' || b[e - 1] == '\t' || b[e - 1] == '\r')) --e;
    return b.mid(s, e - s);
}

bool SameName(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Section name of a "[name]" line, or a null array when the line is no section header.
QByteArray SectionOf(const QByteArray& line)
{
    const QByteArray t = Trimmed(line);
    if (t.size() < 2 || t[0] != '[') return {};
    const qsizetype close = t.indexOf(']');
    if (close < 0) return {};
    QByteArray name = Trimmed(t.mid(1, close - 1));
    if (name.isNull()) name = QByteArray("");
    return name;
}

bool KeyOf(const QByteArray& line, QByteArray* key, QByteArray* value)
{
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) return false;
    *key = Trimmed(line.left(eq));
    if (key->isEmpty()) return false;
    if (value) {
        QByteArray v = Trimmed(line.mid(eq + 1));
        if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

QList<QByteArray> ReadLines(const QString& path, bool* exists)
{
    QFile f(path);
    *exists = f.open(QIODevice::ReadOnly);
    if (!*exists) return {};
    const QByteArray all = f.readAll();
    QList<QByteArray> lines = all.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;  // each line keeps its '\r', if any
}

// Line breaks and NUL would split or cut the line; text that GBK cannot hold would come back
// as something else.
bool HasForbidden(const QString& s)
{
    if (s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0))) return true;
    return FromGbk(ToGbk(s)) != s;
}

bool WriteLines(const QString& path, const QList<QByteArray>& lines)
{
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

QString ReadIniValue(const QString& path, const QString& section, const QString& key,
                     const QString& fallback)
{
    bool exists = false;
    const QList<QByteArray> lines = ReadLines(path, &exists);
    const QByteArray sec = ToGbk(section).trimmed(), k = ToGbk(key).trimmed();
    bool inSection = false;
    for (const QByteArray& line : lines) {
        const QByteArray s = SectionOf(line);
        if (!s.isNull()) {
            inSection = SameName(s, sec);
            continue;
        }
        if (!inSection) continue;
        QByteArray lk, lv;
        if (KeyOf(line, &lk, &lv) && SameName(lk, k)) return FromGbk(lv);
    }
    return fallback;
}

bool WriteIniValue(const QString& path, const QString& section, const QString& key,
                   const QString& value)
{
    if (HasForbidden(section) || HasForbidden(key) || HasForbidden(value)) return false;
    if (key.trimmed().isEmpty()) return false;
    const QByteArray sec = ToGbk(section).trimmed(), k = ToGbk(key).trimmed();
    const QByteArray newLine = k + '=' + ToGbk(value) + '\r';

    bool exists = false;
    QList<QByteArray> lines = ReadLines(path, &exists);
    qsizetype sectionStart = -1, lastInSection = -1, keyLine = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray s = SectionOf(lines[i]);
        if (!s.isNull()) {
            if (inSection) break;  // the section ended
            inSection = SameName(s, sec);
            if (inSection) sectionStart = lastInSection = i;
            continue;
        }
        if (!inSection) continue;
        QByteArray lk;
        if (!Trimmed(lines[i]).isEmpty()) lastInSection = i;
        if (KeyOf(lines[i], &lk, nullptr) && SameName(lk, k)) {
            keyLine = i;
            break;
        }
    }
    if (keyLine >= 0) {
        lines[keyLine] = newLine;
    } else if (sectionStart >= 0) {
        lines.insert(lastInSection + 1, newLine);
    } else {
        if (!lines.isEmpty() && !Trimmed(lines.back()).isEmpty()) lines.append(QByteArray("\r"));
        lines.append('[' + sec + "]\r");
        lines.append(newLine);
    }

    return WriteLines(path, lines);
}

bool RemoveIniSection(const QString& path, const QString& section)
{
    bool exists = false;
    const QList<QByteArray> lines = ReadLines(path, &exists);
    if (!exists) return true;
    const QByteArray sec = ToGbk(section).trimmed();
    QList<QByteArray> kept;
    bool inSection = false, removed = false;
    for (const QByteArray& line : lines) {
        const QByteArray s = SectionOf(line);
        if (!s.isNull()) inSection = SameName(s, sec);
        if (inSection)
            removed = true;
        else
            kept.append(line);
    }
    return !removed || WriteLines(path, kept);
}
