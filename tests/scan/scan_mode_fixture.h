#pragma once
// The main window on the virtual scanner with its save settings under the test's control, for
// the scan modes that save what they scan.
#include "app/globals.h"
#include "picture/saving.h"
#include "platform/ini_store.h"
#include "platform/scanner.h"
#include "scan_window_fixture.h"

#include <QDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class ScanModeTest : public ScanWindowTest {
protected:
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        SilenceSmallPictureHint();
        // Every name one second after the last, as saves 1000 ms apart get them.
        SetSaveClockForTests([this] { return kFirstName.addSecs(names_++); });
        folder_ = File(QStringLiteral("保存"));
        QDir().mkpath(folder_);
        ui().编辑框2->setText(folder_);
        ui().组合框3->setCurrentIndex(1);  // BMP: the saved file is the snapshot itself
    }
    void TearDown() override
    {
        script_.reset();
        SetSaveClockForTests(nullptr);
        ScanWindowTest::TearDown();
    }
    // The virtual scanner, with a custom 40 x 30 mm frame at 25 dpi.
    void PickTestScanner()
    {
        ScanWindowTest::PickTestScanner();
        if (HasFatalFailure()) return;
        ui().编辑框1->setText(QStringLiteral("25"));
        ui().组合框4->setCurrentIndex(2);
        ui().编辑框4->setText(QStringLiteral("40"));
        ui().编辑框5->setText(QStringLiteral("30"));
        ui().组合框2->setCurrentIndex(ui().组合框2->findData(1));
    }
    void Press(int position) { ui().工具条1按钮[position]->trigger(); }

    // Saved pictures by name.
    QStringList Saved() const { return QDir(folder_).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name); }
    // The time-stamp file name of the n-th save (from 0).
    static QString NameOfSave(int n) { return FormatTimestampName(kFirstName.addSecs(n)) + QStringLiteral(".bmp"); }
    QStringList ListedPaths() const
    {
        QStringList paths;
        for (int i = 0; i < ui().超级列表框1->topLevelItemCount(); ++i)
            paths << ui().超级列表框1->topLevelItem(i)->text(1);
        return paths;
    }

    // Steps run one after the other from the event loop (also inside modal windows), each called
    // every few milliseconds until it returns true. After timeoutMs the script gives up and
    // closes the modal window in front, so a failing test ends.
    void RunScript(std::vector<std::function<bool()>> steps, int timeoutMs = 30000)
    {
        script_ = std::make_unique<Script>();
        script_->steps = std::move(steps);
        script_->clock.start();
        Script* s = script_.get();
        QObject::connect(&s->timer, &QTimer::timeout, [s, timeoutMs] {
            if (s->next >= s->steps.size()) {
                s->timer.stop();
                return;
            }
            if (s->clock.elapsed() > timeoutMs) {
                s->timedOut = true;
                s->timer.stop();
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
                return;
            }
            if (s->steps[s->next]()) ++s->next;
        });
        s->timer.start(5);
    }
    bool ScriptDone() const { return script_ && !script_->timedOut && script_->next == script_->steps.size(); }

    static inline const QDateTime kFirstName{QDate(2026, 2, 3), QTime(4, 5, 6)};
    QString folder_;
    int names_ = 0;

private:
    struct Script {
        std::vector<std::function<bool()>> steps;
        size_t next = 0;
        bool timedOut = false;
        QElapsedTimer clock;
        QTimer timer;
    };
    std::unique_ptr<Script> script_;
};
