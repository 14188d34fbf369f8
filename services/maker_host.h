#pragma once
// The maker's web host and fetching from it. The host is setting "更新主机": an https base
// address (scheme, host, optional port); any other value counts as no host, and no host means
// no request at all.
#include <QByteArray>
#include <QString>

#include <stop_token>

// The base address ("https://host:port"), or empty.
QString MakerHostBase(const QString& setting);
// The address of path ("/up/...") on the host set in boot.ini; empty when none is set.
QString MakerPageAddress(const QString& path);

// GET of an http or https address into memory: the body, or empty bytes on any failure
// (unreachable, error status, time-out, more than maxBytes, stop requested). Runs events of the
// calling thread, except user input, until the end; callable from any thread.
QByteArray FetchWebBytes(const QString& address, qint64 maxBytes, std::stop_token stop = {});
