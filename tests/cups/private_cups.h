#pragma once
// A CUPS scheduler of the test process's own: configuration, socket, spool, logs and printed
// output all live in one temporary folder, so the machine's own printing set-up is never read
// or changed. Its queues take PDF the way a PDF printer does (through the pdftopdf filter) and
// write each job to a file in the output folder.
#include <QProcess>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts the scheduler and points this process's CUPS clients (libcups, Qt's print support
    // and the command-line tools) at it; false with Error() when it cannot run here.
    bool Start();
    // Stops the scheduler; also done by the destructor, and by the kernel when this process dies.
    void Stop();
    bool Running() const;
    // Why the scheduler is not running.
    QString Error() const { return error_; }

    // Every queue offers US Letter and A4, each with this unprintable margin (points) on every
    // side. The same on all sides: Qt takes a printer's margins unturned for landscape pages.
    static constexpr double kMargin = 24;
    // Width and height of a sheet ("Letter" or "A4") in points; empty for other names.
    static QSizeF SheetPoints(const QString& paper);

    // Adds a queue, accepting jobs, whose default paper is "Letter" or "A4"; false with
    // Error() when it cannot be added.
    bool AddQueue(const QString& name, const QString& defaultPaper);
    bool SetDefault(const QString& name);
    // Makes the queue refuse new jobs (cupsreject).
    bool RejectJobs(const QString& name);
    // Deletes the queue; deleting the default leaves the scheduler without one.
    bool RemoveQueue(const QString& name);

    // Waits until the queue has no job left to do; false when the time is up.
    bool WaitUntilIdle(const QString& name, int timeoutMs = 60000);
    // Number of jobs of the queue that have completed.
    int CompletedJobs(const QString& name);
    // Where the queue writes what it prints.
    QString OutputFile(const QString& name) const;
    // The scheduler's error log, for failure messages.
    QString LogTail() const;

private:
    // Runs a CUPS command-line tool against this scheduler; false with Error() on failure.
    bool Tool(const QString& program, const QStringList& args, QString* output = nullptr);
    QString Path(const QString& name) const { return root_->path() + QLatin1Char('/') + name; }

    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<QProcess> daemon_;
    QString error_;
};

// The scheduler of this test process, started before the first test (see cups_test_main.cpp).
PrivateCups& TestCups();
