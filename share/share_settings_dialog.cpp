/*
 * Edits the share name and the ticked local devices: the dialog is filled from the settings, and
 * OK checks the name before writing anything, so a refused name leaves both settings unchanged and
 * the dialog open.
 */
#include "share/share_settings_dialog.h"

#include "app/globals.h"
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "platform/dialogs.h"
#include "share/protocol.h"
#include "ui/main_ui.h"
#include "ui/share_dialogs.h"

void OnMainShareSetupMenuSelected()
{
    RunOwnedModalDialog(CreateShareSetupDialog(MainUi().window), ForgetShareSetupDialog);
}

void OnShareSetupDialogCreated()
{
    ShareSetupControls& ui = ShareSetupUi();
    const QStringList shared = SplitDeviceNames(ReadSetting(SettingKey::SharedDevices));
    const QComboBox& devices = *MainUi().组合框1;
    for (int i = 0; i < devices.count(); ++i) {
        // Item data of a shared entry is the sharer's number from 1 times 100 and up: 203 divided
        // by 100 is sharer 2.
        if (devices.itemData(i).toInt() >= 100) continue;  // shared scanners of other machines
        auto* item = new QListWidgetItem(devices.itemText(i), ui.选择列表框1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(shared.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    ui.编辑框1->setText(ReadSetting(SettingKey::ShareName));
}

void OnShareSetupOkClick()
{
    ShareSetupControls& ui = ShareSetupUi();
    const QString name = ui.编辑框1->text();
    // A name boot.ini cannot hold would be gone after a restart; one holding the message
    // framing would make every discovery reply unreadable.
    if (!SettingCanBeStored(name) || name.contains(QChar(kFieldEnd)) || name.contains(QChar(kGroupEnd))) {
        ShowMessage(QStringLiteral("共享名无法保存,请换用其他名称"), MbError);
        return;
    }
    WriteSetting(SettingKey::ShareName, name);
    // The setting keeps the empty name, and the address stands in for it only in OwnShareName.
    OwnShareName = name.isEmpty() ? ChosenLocalAddress : name;
    QString devices;
    for (int i = 0; i < ui.选择列表框1->count(); ++i) {
        const QListWidgetItem* item = ui.选择列表框1->item(i);
        // Each name gets its own field end, the form SplitDeviceNames reads back; with nothing
        // ticked the value is empty.
        if (item->checkState() == Qt::Checked) devices += item->text() + QChar(kFieldEnd);
    }
    WriteSetting(SettingKey::SharedDevices, devices);
    ui.window->accept();
}
