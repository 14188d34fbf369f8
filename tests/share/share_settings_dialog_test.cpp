// The share set-up dialog and the segment chooser, driven through their real widgets.
#include "share/segment_chooser.h"
#include "share/share_settings_dialog.h"
#include "share/share_window_fixture.h"
#include "ui/share_dialogs.h"

namespace {

// Gives the main window's device list two local and three remote entries, so a test can see which
// of them the set-up dialog picks up. Tests act on the modal dialog through OpenSetup, then judge
// the outcome from the stored settings, OwnShareName and the recorded messages.
class ShareSettingsDialogTest : public ShareWindowTest {
protected:
    void SetUp() override
    {
        ShareWindowTest::SetUp();
        // count() is read before the item goes in, so on an empty list test:0 gets data 0 and
        // test:1 gets data 1. The entries below carry 100 and 200 instead, with a sharer's name
        // and \x05 in front of the device.
        for (const char* name : {"test:0", "test:1"}) ui().组合框1->addItem(QString::fromUtf8(name), ui().组合框1->count());
        ui().组合框1->addItem(QStringLiteral("甲\x05扫描仪"), 100);
        ui().组合框1->addItem(QStringLiteral("甲\x05传真"), 100);
        ui().组合框1->addItem(QStringLiteral("乙\x05扫描仪"), 200);
    }
    // Opens the dialog through its menu item; act() gets the open dialog's controls.
    static void OpenSetup(const std::function<void(ShareSetupControls&)>& act)
    {
        // The responder runs inside trigger(), while the dialog is open, and holds act by
        // reference. It is removed before returning because act may be a temporary of the caller's
        // statement, which a later dialog must not reach.
        SetModalDialogResponderForTests([&](QDialog&) { act(ShareSetupUi()); });
        ui().设置共享设备->trigger();
        SetModalDialogResponderForTests(nullptr);
    }
    // Turns the rows into comparable text in list order: a ticked row gets "[x]" behind its name,
    // so one list comparison covers both which devices are offered and which are ticked.
    static QStringList Listed(const ShareSetupControls& c)
    {
        QStringList out;
        for (int i = 0; i < c.选择列表框1->count(); ++i) {
            const QListWidgetItem* item = c.选择列表框1->item(i);
            out << item->text() + (item->checkState() == Qt::Checked ? QStringLiteral("[x]") : QString());
        }
        return out;
    }
};

TEST_F(ShareSettingsDialogTest, ListsOnlyLocalDevicesWithTheSharedOnesTicked)
{
    // F() appends the field end, so the stored value is "test:1\x01", the same form that
    // confirming the dialog writes.
    ASSERT_TRUE(WriteSetting(SettingKey::SharedDevices, F(QStringLiteral("test:1"))));
    ASSERT_TRUE(WriteSetting(SettingKey::ShareName, QStringLiteral("前台")));
    QStringList listed;
    QString name, caption;
    QSize size;
    // Everything compared later is copied out here, since the controls are gone once the dialog
    // has closed: the window pointer is expected to be null by then.
    OpenSetup([&](ShareSetupControls& c) {
        listed = Listed(c);
        name = c.编辑框1->text();
        caption = c.window->windowTitle();
        size = c.window->size();
        EXPECT_TRUE(c.window->isModal());
    });
    EXPECT_EQ(listed, (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1[x]")}));
    EXPECT_EQ(name, QStringLiteral("前台"));
    EXPECT_EQ(caption, QStringLiteral("IP网段选择"));
    EXPECT_FALSE(size.isEmpty());
    EXPECT_EQ(ShareSetupUi().window, nullptr);
}

TEST_F(ShareSettingsDialogTest, ConfirmingStoresTheNameAndOnlyTheTickedDevices)
{
    struct Case {
        const char* name;
        std::vector<int> tick;
        QString stored;
    };
    // The last case ticks row 1 before row 0 and still expects test:0 first: the stored value
    // follows the rows, not the order of ticking. Each device, the last one included, ends with
    // \x01, and no tick at all stores an empty value.
    const Case cases[] = {
        {"none ticked", {}, QString()},
        {"second", {1}, QStringLiteral("test:1\x01")},
        {"both, in list order", {1, 0}, QStringLiteral("test:0\x01test:1\x01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored devices come up ticked when the dialog opens. Without this reset the third case
        // would start with test:1 already ticked by the second, and its own tick on row 1 would
        // prove nothing.
        ASSERT_TRUE(WriteSetting(SettingKey::SharedDevices, QString()));
        OpenSetup([&](ShareSetupControls& ctl) {
            for (int i : c.tick) ctl.选择列表框1->item(i)->setCheckState(Qt::Checked);
            ctl.编辑框1->setText(QStringLiteral("二楼"));
            ctl.按钮1->click();
            // Checked inside the responder, so it is the click itself that has to close the
            // dialog.
            EXPECT_FALSE(ctl.window->isVisible());
        });
        EXPECT_EQ(ReadSetting(SettingKey::SharedDevices), c.stored);
        EXPECT_EQ(ReadSetting(SettingKey::ShareName), QStringLiteral("二楼"));
        EXPECT_EQ(OwnShareName, QStringLiteral("二楼"));
    }
}

TEST_F(ShareSettingsDialogTest, EmptyShareNameFallsBackToTheChosenAddress)
{
    ASSERT_TRUE(WriteSetting(SettingKey::ShareName, QStringLiteral("旧名")));
    ChosenLocalAddress = QStringLiteral("192.168.1.5");
    OpenSetup([](ShareSetupControls& c) {
        c.编辑框1->clear();
        c.按钮1->click();
    });
    // The fallback "missing" tells a key stored with an empty value from an absent one. The old
    // name must be overwritten by the empty text; the address goes into OwnShareName alone and is
    // not written as the share name.
    EXPECT_EQ(ReadSetting(SettingKey::ShareName, QStringLiteral("missing")), QString());
    EXPECT_EQ(OwnShareName, QStringLiteral("192.168.1.5"));
}

TEST_F(ShareSettingsDialogTest, AShareNameThatCannotBeStoredOrSentKeepsTheDialogOpen)
{
    struct Case {
        const char* name;
        QString typed;
    };
    const Case cases[] = {
        {"a character GBK has no place for", QStringLiteral("前台") + QString::fromUcs4(U"\U0001F600", 1)},
        {"a line break", QStringLiteral("前\n台")},
        {"the group end of the share messages", QStringLiteral("前\x02台")},
        {"the field end of the share messages", QStringLiteral("前\x01台")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings, OwnShareName and recorded messages are put back for each case, so a change or
        // message left by one name cannot satisfy or spoil the checks for the next.
        ASSERT_TRUE(WriteSetting(SettingKey::ShareName, QStringLiteral("前台")));
        ASSERT_TRUE(WriteSetting(SettingKey::SharedDevices, QString()));
        OwnShareName = QStringLiteral("前台");
        ClearRecordedDialogs();
        bool stayedOpen = false;
        OpenSetup([&](ShareSetupControls& ctl) {
            // Ticks a device beside the bad name, so that a save which stored the devices before
            // refusing the name would show up in the SharedDevices check below.
            ctl.选择列表框1->item(0)->setCheckState(Qt::Checked);
            ctl.编辑框1->setText(c.typed);
            ctl.按钮1->click();
            // Read before reject(), which hides the dialog too and would make a refused click look
            // like an accepted one.
            stayedOpen = ctl.window->isVisible();
            ctl.window->reject();
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("共享名无法保存,请换用其他名称")});
        EXPECT_EQ(ReadSetting(SettingKey::ShareName), QStringLiteral("前台"));
        EXPECT_EQ(OwnShareName, QStringLiteral("前台"));
        EXPECT_EQ(ReadSetting(SettingKey::SharedDevices), QString()) << "nothing is stored";
    }
}

TEST_F(ShareSettingsDialogTest, ClosingWithoutConfirmingChangesNothing)
{
    ASSERT_TRUE(WriteSetting(SettingKey::SharedDevices, F(QStringLiteral("test:1"))));
    // Comparing the whole file byte for byte also catches a write to a key this test does not
    // name. The snapshot comes after the WriteSetting above, which changes the file itself.
    const QByteArray before = ReadFileBytes(File(QStringLiteral("boot.ini")));
    OwnShareName = QStringLiteral("原名");
    OpenSetup([](ShareSetupControls& c) {
        c.选择列表框1->item(0)->setCheckState(Qt::Checked);
        c.编辑框1->setText(QStringLiteral("新名"));
        c.window->reject();
    });
    EXPECT_EQ(ReadFileBytes(File(QStringLiteral("boot.ini"))), before);
    EXPECT_EQ(OwnShareName, QStringLiteral("原名"));
}

TEST_F(ShareSettingsDialogTest, SegmentChooserOffersTheLocalAddresses)
{
    *LocalAddresses = QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("172.16.4.9")};
    // A value that is not among the offered addresses: finding ChosenLocalAddress empty inside the
    // responder shows that the chooser clears the earlier choice before the user confirms a new
    // one.
    ChosenLocalAddress = QStringLiteral("old");
    QStringList offered;
    SetModalDialogResponderForTests([&](QDialog&) {
        NetworkSegmentControls& c = NetworkSegmentUi();
        for (int i = 0; i < c.组合框1->count(); ++i) offered << c.组合框1->itemText(i);
        EXPECT_EQ(c.组合框1->currentText(), QStringLiteral("10.0.0.5"));
        EXPECT_TRUE(ChosenLocalAddress.isEmpty());
        c.按钮1->click();
    });
    OpenSegmentChooser();
    EXPECT_EQ(offered, *LocalAddresses);
    EXPECT_EQ(ChosenLocalAddress, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(NetworkSegmentUi().window, nullptr);
}

}  // namespace

namespace {

TEST_F(ShareSettingsDialogTest, DialogControlsSitAtTheirDesignBoxes)
{
    struct Control {
        const char* name;
        QRect box;
        const char* text;  // caption, or nullptr
    };
    const std::vector<Control> setup = {
        {"标签1", {8, 8, 72, 24}, "设置共享名："},
        {"编辑框1", {80, 8, 168, 20}, nullptr},
        {"标签2", {5, 30, 243, 24}, "设置共享设备"},
        {"选择列表框1", {8, 56, 240, 88}, nullptr},
        {"按钮1", {8, 147, 240, 24}, "确定"},
    };
    const std::vector<Control> segment = {
        {"标签1", {8, 8, 72, 24}, "请选择网络："},
        {"组合框1", {80, 8, 168, 20}, nullptr},
        {"按钮1", {8, 35, 240, 24}, "确定"},
    };
    // The ASSERT on a missing control leaves this lambda only, so the second dialog is still
    // checked when the first one fails.
    auto check = [](QDialog& dialog, const char* objectName, const std::vector<Control>& controls) {
        EXPECT_EQ(dialog.objectName(), QString::fromUtf8(objectName));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("IP网段选择"));
        // Equal minimum and maximum sizes leave the user nothing to resize.
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed border";
        for (const Control& c : controls) {
            SCOPED_TRACE(c.name);
            const QWidget* w = dialog.findChild<QWidget*>(QString::fromUtf8(c.name));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->geometry(), c.box);
            if (!c.text) continue;
            // qobject_cast gives null for another widget class, so a caption is compared by
            // whichever of these two lines fits the control.
            if (const auto* label = qobject_cast<const QLabel*>(w)) EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
            if (const auto* button = qobject_cast<const QPushButton*>(w)) EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
        }
    };
    SetModalDialogResponderForTests([&](QDialog& d) { check(d, "ShareSetupDialog", setup); });
    ui().设置共享设备->trigger();
    SetModalDialogResponderForTests([&](QDialog& d) { check(d, "NetworkSegmentDialog", segment); });
    OpenSegmentChooser();
}

}  // namespace
