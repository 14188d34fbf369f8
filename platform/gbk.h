#pragma once
// GBK text at file and wire boundaries; QString (UTF-16) inside.
#include <QByteArray>
#include <QString>

QByteArray ToGbk(const QString& text);
QString FromGbk(const QByteArray& bytes);
