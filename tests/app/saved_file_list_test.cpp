/*
 * Checks the list of saved files: a double click opens the picture of the current row, and a
 * preview panel follows focus and selection. Rows are added directly to the list of a started
 * window, and focus events are sent to it by hand, so no scan or real input focus is needed.
 * Opened addresses are collected in opened_ and messages in the dialog record.
 */
#include "started_window.h"

#include "platform/shell.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>

namespace {
// The constructor appends the row and gives it to the list, so the count already includes it and
// the first row is numbered 1.
QTreeWidgetItem* AddRow(const QString& path)
{
    QTreeWidget* list = MainUi().超级列表框1;
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, QString::number(list->topLevelItemCount()));
    row->setText(1, path);
    return row;
}

void SendFocus(QEvent::Type type)
{
    QFocusEvent event(type, Qt::MouseFocusReason);
    QApplication::sendEvent(MainUi().超级列表框1, &event);
}
}  // namespace

class SavedFileListTest : public StartedWindowTest {
protected:
    void SetUp() override
    {
        StartedWindowTest::SetUp();
        // The settings must be written before Start(), which reads them. What startup itself
        // reports is then cleared, so each test counts only its own dialogs.
        WriteSettings(NotFirstRun());
        Start();
        ClearRecordedDialogs();
        SetUrlOpenerForTests([this](const QUrl& url) {
            opened_.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        SetUrlOpenerForTests(nullptr);
        StartedWindowTest::TearDown();
    }
    QString Picture(const QString& name, const QSize& size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = File(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    std::vector<QUrl> opened_;
};

TEST_F(SavedFileListTest, DoubleClick)
{
    struct Case {
        const char* name;
        QString path;  // empty: no row is current
        bool exists;
    };
    const Case cases[] = {
        {"no current row", QString(), false},
        {"missing file", File(QStringLiteral("gone.jpg")), false},
        {"spaces and semicolon", File(QStringLiteral("a b;rm -rf x.jpg")), true},
        {"chinese name", File(QStringLiteral("扫描 20260101.png")), true},
    };
    QTreeWidget* list = MainUi().超级列表框1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->clear();
        opened_.clear();
        ClearRecordedDialogs();
        // Even the case without a current row needs an item to emit the signal with. Nothing may
        // open for it, which shows that the handler goes by the current row and not by the clicked
        // item.
        QTreeWidgetItem* row = AddRow(c.path.isEmpty() ? File(QStringLiteral("x.jpg")) : c.path);
        if (c.exists) {
            ASSERT_TRUE(WriteFileBytes(c.path, "picture"));
        }
        if (!c.path.isEmpty()) list->setCurrentItem(row);
        Q_EMIT list->itemDoubleClicked(row, 0);

        if (c.path.isEmpty()) {
            EXPECT_TRUE(RecordedDialogs().empty());
            EXPECT_TRUE(opened_.empty());
        } else if (!c.exists) {
            ASSERT_EQ(RecordedDialogs().size(), 1u);
            EXPECT_EQ(RecordedDialogs()[0].text, QStringLiteral("文件不存在"));
            EXPECT_EQ(RecordedDialogs()[0].flags, 0x10);
            EXPECT_TRUE(opened_.empty());
        } else {
            EXPECT_TRUE(RecordedDialogs().empty());
            ASSERT_EQ(opened_.size(), 1u);
            EXPECT_EQ(opened_[0], QUrl::fromLocalFile(c.path));
            // Turning the address back into a path proves that blanks, the semicolon and Chinese
            // characters survive as one file name.
            EXPECT_EQ(opened_[0].toLocalFile(), c.path);
        }
    }
}

TEST_F(SavedFileListTest, PreviewFollowsFocusAndSelection)
{
    // A child of a hidden window is never visible, so the checks of the panel need the window
    // shown.
    window_->show();
    QLabel* preview = MainUi().图片预览;
    QTreeWidget* list = MainUi().超级列表框1;
    QTreeWidgetItem* first = AddRow(Picture(QStringLiteral("1.png"), QSize(40, 60)));
    QTreeWidgetItem* second = AddRow(Picture(QStringLiteral("2.png"), QSize(80, 20)));
    QTreeWidgetItem* missing = AddRow(File(QStringLiteral("missing.png")));

    SendFocus(QEvent::FocusIn);
    EXPECT_FALSE(preview->isVisible()) << "no row is current";

    list->setCurrentItem(first);
    EXPECT_FALSE(preview->isVisible()) << "a selection alone does not show the panel";
    SendFocus(QEvent::FocusIn);
    EXPECT_TRUE(preview->isVisible());

    list->setCurrentItem(second);
    ASSERT_FALSE(preview->pixmap().isNull());
    // The picture appears at its own size, not scaled.
    EXPECT_EQ(preview->pixmap().size(), QSize(80, 20));
    list->setCurrentItem(missing);
    // A row whose file is gone must empty the panel, or the picture of the row before would stay.
    EXPECT_TRUE(preview->pixmap().isNull());

    SendFocus(QEvent::FocusOut);
    EXPECT_FALSE(preview->isVisible());

    SendFocus(QEvent::FocusIn);
    // The current row is still the missing file: the panel opens on focus even with no picture to
    // show.
    EXPECT_TRUE(preview->isVisible());
    MainUi().按钮8->click();
    EXPECT_FALSE(preview->isVisible());
}

TEST_F(SavedFileListTest, ClosingThePreviewLaysTheWindowOutAgain)
{
    window_->show();
    MainControls& ui = MainUi();
    QTreeWidgetItem* row = AddRow(Picture(QStringLiteral("1.png"), QSize(10, 10)));
    ui.超级列表框1->setCurrentItem(row);
    SendFocus(QEvent::FocusIn);
    const QRect laidOut = ui.图片框1->geometry();
    // Moves the picture box out of place, so only a fresh layout on closing can bring it back to
    // the recorded geometry.
    ui.图片框1->setGeometry(304, 104, 10, 10);
    ui.按钮8->click();
    EXPECT_EQ(ui.图片框1->geometry(), laidOut);
}
