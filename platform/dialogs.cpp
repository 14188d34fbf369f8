/*
 * Puts message, input and file dialogs, the beep and the program's own modal dialogs behind
 * functions that a test can answer. The first group passes through Scripted, which records the
 * call and asks the installed responder; without one, the real Qt dialog runs. Dialogs built by
 * the program use a separate responder, which receives the dialog itself, and are not recorded.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QIntValidator>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

#include <vector>

namespace {
DialogResponder& Responder()
{
    static DialogResponder r;
    return r;
}
std::vector<DialogCall>& Calls()
{
    static std::vector<DialogCall> calls;
    return calls;
}
// Returns null when no responder is installed, which tells the caller to show the real dialog.
// Otherwise the answer is written to the caller's store and that pointer returned, so it lives as
// long as the caller's variable. The call is recorded in both cases.
const DialogAnswer* Scripted(const DialogCall& call, DialogAnswer* store)
{
    Calls().push_back(call);
    if (!Responder()) return nullptr;
    *store = Responder()(call);
    return store;
}
}  // namespace

QString DefaultMessageTitle()
{
    return QStringLiteral("Pelora");
}

int ShowMessage(const QString& text, int flags, const QString& title)
{
    const QString t = title.isEmpty() ? DefaultMessageTitle() : title;
    DialogAnswer a;
    if (const DialogAnswer* s = Scripted({DialogCall::Message, text, flags, t}, &a))
        return s->button == 1 ? 1 : 0;

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(t);
    box.setText(text);
    // The flags hold two fields: bits 4 to 7 choose the icon and bits 0 to 3 the buttons. For
    // example, 0x41 splits into 0x40, the information icon, and 1, OK with Cancel.
    const int icon = flags & 0xF0;
    box.setIcon(icon == 0x10 ? QMessageBox::Critical : icon == 0x40 ? QMessageBox::Information
                                                                    : QMessageBox::NoIcon);
    const bool okCancel = (flags & 0x0F) == 1;
    if (okCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    return box.exec() == QMessageBox::Cancel ? 1 : 0;
}

bool AskText(const QString& prompt, const QString& title, const QString& initial, QString* out,
             bool integersOnly)
{
    const QString t = title.isEmpty() ? DefaultMessageTitle() : title;
    DialogAnswer a;
    if (const DialogAnswer* s = Scripted({DialogCall::Input, prompt, 0, t}, &a)) {
        // On cancel *out keeps its earlier value, as it does with the real dialog; a null out is
        // allowed in both paths.
        if (s->ok && out) *out = s->text;
        return s->ok;
    }
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(t);
    dlg.setLabelText(prompt);
    dlg.setTextValue(initial);
    if (integersOnly) {
        if (auto* edit = dlg.findChild<QLineEdit*>())
            edit->setValidator(new QIntValidator(0, 2147483647, edit));
    }
    if (dlg.exec() != QDialog::Accepted) return false;
    if (out) *out = dlg.textValue();
    return true;
}

QString ChooseOpenFile(const QString& title, const QString& filter)
{
    DialogAnswer a;
    if (const DialogAnswer* s = Scripted({DialogCall::OpenFile, title, 0, title}, &a))
        return s->ok ? s->text : QString();
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), filter);
}

QString ChooseFolder(const QString& title, const QString& start)
{
    DialogAnswer a;
    if (const DialogAnswer* s = Scripted({DialogCall::Folder, title, 0, title}, &a))
        return s->ok ? s->text : QString();
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, start);
}

void Beep()
{
    DialogAnswer a;
    if (Scripted({DialogCall::BeepSound, QString(), 0, QString()}, &a)) return;
    QApplication::beep();
}

void SetDialogResponder(DialogResponder responder)
{
    Responder() = std::move(responder);
}

const std::vector<DialogCall>& RecordedDialogs()
{
    return Calls();
}

void ClearRecordedDialogs()
{
    Calls().clear();
}

namespace {
std::function<void(QDialog&)>& ModalResponder()
{
    static std::function<void(QDialog&)> r;
    return r;
}
}  // namespace

void SetModalDialogResponderForTests(std::function<void(QDialog&)> responder)
{
    ModalResponder() = std::move(responder);
}

bool RunModalDialog(QDialog& dialog)
{
    if (!ModalResponder()) return dialog.exec() == QDialog::Accepted;
    // A responder may merely hide the dialog, which sets no result, so a dialog that was accepted
    // in an earlier run must not keep that outcome.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    ModalResponder()(dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result() == QDialog::Accepted;
}

bool RunOwnedModalDialog(std::unique_ptr<QDialog> dialog, const std::function<void()>& forget)
{
    // Taken before the dialog runs, since this guarded pointer becomes null if the parent deletes
    // the dialog meanwhile.
    const QPointer<QDialog> alive = dialog.get();
    const bool accepted = RunModalDialog(*dialog);
    // Runs while a surviving dialog still exists, as the unique_ptr deletes it only on return, so
    // the caller can drop its own pointer before that becomes dangling.
    if (forget) forget();
    // Gives up ownership without deleting, because the object is already gone.
    if (!alive) (void)dialog.release();
    return accepted;
}
