/*
 * Drives the scanner combo box through its refresh button and checks which devices it lists, which
 * entry ends up selected and how a pick is kept in boot.ini. The box starts out empty, so a
 * refresh click has to come before any look at the entries.
 */
#include "platform/ini_store.h"
#include "scan_window_fixture.h"

namespace {

class DeviceListTest : public ScanWindowTest {
protected:
    QString BootIni() const { return File(QStringLiteral("boot.ini")); }
    QStringList Entries() const
    {
        QStringList names;
        for (int i = 0; i < MainUi().组合框1->count(); ++i) names << MainUi().组合框1->itemText(i);
        return names;
    }
};

TEST_F(DeviceListTest, RefreshListsTheVirtualScannersWithTheirIndexes)
{
    EXPECT_EQ(ui().组合框1->count(), 0);  // empty until the first refresh
    ui().按钮1->click();
    const QStringList names = Entries();
    ASSERT_TRUE(names.contains(QStringLiteral("test:0")));
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(ui().组合框1->itemData(i).toInt(), i);
    EXPECT_EQ(ui().组合框1->currentIndex(), 0);  // no remembered device

    // Each refresh rebuilds the list from scratch.
    ui().按钮1->click();
    EXPECT_EQ(Entries(), names);
}

TEST_F(DeviceListTest, RememberedDeviceIsChosenAgainAndAPickIsRemembered)
{
    ui().按钮1->click();
    const QStringList names = Entries();
    // With a single entry the restored index would equal the default 0 and prove nothing.
    ASSERT_GE(names.size(), 2) << "the test backend offers test:0 and test:1";
    const int last = names.size() - 1;

    ui().组合框1->setCurrentIndex(last);
    // Qt emits activated() for user picks but not for setCurrentIndex(), so the signal is sent by
    // hand.
    Q_EMIT ui().组合框1->activated(last);
    EXPECT_EQ(ReadIniValue(BootIni(), QStringLiteral("设置"), QStringLiteral("默认机器")), names[last]);

    // Moving the selection in code stores nothing, so the refresh must fetch the last entry's name
    // from boot.ini.
    ui().组合框1->setCurrentIndex(0);
    ui().按钮1->click();
    EXPECT_EQ(ui().组合框1->currentIndex(), last);

    // A device that is gone (or a shared entry's text) selects the first entry.
    WriteIniValue(BootIni(), QStringLiteral("设置"), QStringLiteral("默认机器"), QStringLiteral("TEST:0"));
    ui().按钮1->click();
    EXPECT_EQ(ui().组合框1->currentIndex(), 0);
}

}  // namespace
