#pragma once
// A TCP connection that QTcpServer accepted, moved onto a descriptor of its own.
//
// QTcpSocket closes itself when it reads the peer's end of file and drops what it still had to
// write, so a client that shuts its sending side after a request gets a cut answer or none. Here
// the peer's end of file only ends reading; writing goes on until the caller closes.
//
// Thread contract: non-blocking; made, used and closed on one thread with an event loop (the
// window thread); the watch handlers run there and may close the connection (delete it with
// deleteLater, never inside a handler).
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>

#include <functional>

class QTcpSocket;

class StreamConnection : public QObject {
public:
    // Takes over the connection of a socket straight from nextPendingConnection (nothing read
    // from it yet) and deletes that socket. Null when the descriptor cannot be taken.
    static StreamConnection* Adopt(QTcpSocket* accepted, QObject* parent = nullptr);
    ~StreamConnection() override;
    StreamConnection(const StreamConnection&) = delete;
    StreamConnection& operator=(const StreamConnection&) = delete;

    QHostAddress PeerAddress() const { return peer_; }

    // Results of Read and Write beside a byte count.
    static constexpr qint64 kEndOfFile = -1;  // Read: the peer sends nothing more
    static constexpr qint64 kFailed = -2;     // reset, or closed here
    // Bytes read (> 0), 0 when none are there now, kEndOfFile or kFailed.
    qint64 Read(char* into, qint64 max);
    // Bytes the system took (0 when its buffer is full) or kFailed.
    qint64 Write(const char* from, qint64 n);

    // Runs handler whenever reading (or writing) may go on; nullptr stops watching.
    void WatchReadable(std::function<void()> handler);
    void WatchWritable(std::function<void()> handler);

    // Closes at once. Graceful: what was written is still delivered, then the end of file.
    // Reset: unsent bytes are dropped and the peer sees a reset.
    enum class Ending { Graceful, Reset };
    void Close(Ending ending);

private:
    StreamConnection(int fd, const QHostAddress& peer, QObject* parent);
    QSocketNotifier* MakeNotifier(QSocketNotifier::Type type, const std::function<void()>& handler);

    int fd_ = -1;
    QHostAddress peer_;
    std::function<void()> onReadable_;
    std::function<void()> onWritable_;
    QSocketNotifier* readable_ = nullptr;
    QSocketNotifier* writable_ = nullptr;
};
