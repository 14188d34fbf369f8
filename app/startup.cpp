/*
 * Sets the program up once the main window's controls exist: stored settings go into the controls,
 * the window gets its size, and the share and paper globals get their starting values.
 * OnMainWindowCreated runs the steps and the helpers above it serve it. Controls are filled with
 * their signals blocked, so whatever a handler would have done is called by hand afterwards. The
 * order matters: the share switches are loaded before they decide which endpoints start, and the
 * paper table is filled before a paper size is selected.
 */
#include "app/startup.h"

#include "app/first_run.h"
#include "app/globals.h"
#include "app/paper_size.h"
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "platform/colour_picker.h"
#include "platform/paths.h"
#include "platform/window_frame.h"
#include "services/update_check.h"
#include "share/endpoints.h"
#include "ui/main_ui.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

#include <memory>
#include <vector>

namespace {
int g_screenHeightForTests = 0;

constexpr int kDesignUdpPort = 2030;
constexpr int kDesignServerPort = 3050;

int ScreenHeight(const QWidget* window)
{
    // Zero or a negative number means that no test height is set.
    if (g_screenHeightForTests > 0) return g_screenHeightForTests;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen at all the height is 0, which makes SizeWindow choose the lower window.
    return screen ? screen->geometry().height() : 0;
}

int SettingInt(const QString& key)
{
    return LeadingInt(ReadSetting(key));
}

// A stored list position beyond the list leaves no item current.
void SetListPosition(QComboBox* list, int position)
{
    // With three entries the positions 0 to 2 are selected, while 3 or -1 clears the selection.
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

void LoadSettingsIntoControls(MainControls& ui)
{
    // Loading is not a user's change: no handler runs and nothing is written back.
    const std::vector<QObject*> loaded = {
        ui.编辑框1, ui.组合框2, ui.组合框3, ui.编辑框2, ui.选择框4, ui.颜色选择器1,
        ui.滑块条1, ui.提示界面, ui.输稿器模式1, ui.输稿器模式2};
    // The blockers live until the function returns, so every step below runs with these controls
    // silent. QSignalBlocker cannot be copied, hence the pointers.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QObject* object : loaded) blockers.push_back(std::make_unique<QSignalBlocker>(object));

    ui.编辑框1->setText(ReadSetting(SettingKey::Resolution));
    ColourTolerance = SettingInt(SettingKey::ColourTolerance);
    // The setting holds the list position, not the item's data, and here the two run in opposite
    // directions: a stored 0 selects the first entry, whose data is 2. The entries have to be
    // added first, because SetListPosition checks against the count.
    ui.组合框2->addItem(QStringLiteral("彩色"), 2);
    ui.组合框2->addItem(QStringLiteral("灰度"), 1);
    ui.组合框2->addItem(QStringLiteral("黑白"), 0);
    SetListPosition(ui.组合框2, SettingInt(SettingKey::ColourMode));
    ui.组合框3->addItem(QStringLiteral("JPG"), 0);
    ui.组合框3->addItem(QStringLiteral("BMP"), 1);
    ui.组合框3->addItem(QStringLiteral("PNG"), 2);
    SetListPosition(ui.组合框3, SettingInt(SettingKey::PictureFormat));

    ShowWelcomeMessageOnce();

    ui.编辑框2->setText(ReadSetting(SettingKey::SaveFolder));
    if (ui.编辑框2->text().isEmpty()) {
        // The default folder is shown even when it cannot be made; the key stays unwritten.
        const QString folder = ProgramFile(QStringLiteral("扫描图片"));
        QDir().mkpath(folder);
        ui.编辑框2->setText(folder);
    }

    const bool overlay = SettingIsOn(SettingKey::Overlay);
    ui.选择框4->setChecked(overlay);
    ui.颜色选择器1->setEnabled(overlay);
    ui.提示界面->setChecked(SettingIsOn(SettingKey::PromptUi));
    if (ReadSetting(SettingKey::FeederMode) == QLatin1String("2"))
        ui.输稿器模式2->setChecked(true);
    else
        ui.输稿器模式1->setChecked(true);
    ui.颜色选择器1->SetColour(SettingInt(SettingKey::TransparentColour));
    CopyModeBase = 0;

    // Without a stored quality the label keeps the text it already has. The slider takes its
    // number from the label, so the two agree in either case.
    ui.标签9->setText(ReadSetting(SettingKey::JpgQuality, ui.标签9->text()));
    ui.滑块条1->setValue(LeadingInt(ui.标签9->text()));
}

void SizeWindow(QMainWindow* window)
{
    // A screen 1080 pixels high gives 900, one of 768 gives 690; exactly 890 still gives 690.
    const int height = ScreenHeight(window) > 890 ? 900 : 690;
    SetOuterSize(window, 1080, height);
}
}  // namespace

void OnMainWindowCreated()
{
    MainControls& ui = MainUi();
    // Qt draws the widgets with the platform's themed style already; nothing to switch on.
    OfferDesktopShortcut();
    LoadSettingsIntoControls(ui);
    RotationFill = QByteArray::fromBase64(QByteArrayLiteral("/w=="));
    SizeWindow(ui.window);
    {
        // Handlers stay silent here because the endpoints are started explicitly below, after the
        // ports are assigned.
        const QSignalBlocker a(ui.普通扫描自动保存), b(ui.共享扫描仪), c(ui.搜索共享扫描仪);
        ui.普通扫描自动保存->setChecked(SettingIsOn(SettingKey::AutoSave));
        ui.共享扫描仪->setChecked(SettingIsOn(SettingKey::Share));
        ui.搜索共享扫描仪->setChecked(SettingIsOn(SettingKey::SearchShare));
    }
    OwnUdpPort = kDesignUdpPort;
    OwnServerPort = kDesignServerPort;
    if (ui.共享扫描仪->isChecked()) {
        StartShareDatagramEndpoint();
        StartShareHttpServer();
    } else {
        ui.window->setWindowTitle(QStringLiteral("Pelora V4.0 共享未启动"));
    }
    // A searching machine receives the replies on the share endpoint's port.
    if (ui.搜索共享扫描仪->isChecked()) BindShareDatagramUnit();
    OwnShareName = ReadSetting(SettingKey::ShareName);
    // Covers a missing key as well as a name stored as empty text.
    if (OwnShareName.isEmpty()) OwnShareName = QStringLiteral("匿名");

    PaperTable->clear();
    PaperTable->append(PaperRecord{210, 297});
    PaperTable->append(PaperRecord{297, 420});
    {
        const QSignalBlocker blocker(ui.组合框4);
        ui.组合框4->setCurrentIndex(0);
    }
    // The selection above was made with signals blocked, so its handler is called here, once the
    // table holds its two sizes.
    OnMainPaperSizeSelected();
    StartUpdateCheck();
    ScannerState = QStringLiteral("0");
}

void SetScreenHeightForTests(int pixels)
{
    g_screenHeightForTests = pixels;
}
