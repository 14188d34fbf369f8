#pragma once
// Message boxes, input boxes and file dialogs behind one adapter, so tests can answer them.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Message-box flags as the program uses them.
enum MessageFlags : int {
    MbPlain = 0x00,
    MbOkCancel = 0x01,
    MbError = 0x10,
    MbErrorOkCancel = 0x11,
    MbInfo = 0x40,
    MbInfoOkCancel = 0x41,
};

// The program's default message-box title.
QString DefaultMessageTitle();

// Shows a message box; returns 0 for OK, 1 for Cancel.
int ShowMessage(const QString& text, int flags = MbPlain, const QString& title = QString());

// An input box. Returns false when cancelled. integersOnly restricts typing to digits.
bool AskText(const QString& prompt, const QString& title, const QString& initial, QString* out,
             bool integersOnly = false);

// File and folder choosers; empty when cancelled.
QString ChooseOpenFile(const QString& title, const QString& filter);
QString ChooseFolder(const QString& title, const QString& start);

// The main window beeps where the program calls for a beep.
void Beep();

// ---- test seam ----
struct DialogCall {
    enum Kind { Message, Input, OpenFile, Folder, BeepSound } kind;
    QString text;   // message text or prompt
    int flags = 0;  // message flags
    QString title;
};
// Answers for scripted dialogs: for a Message the int is the answer (0/1); for Input, OpenFile
// and Folder the text is the answer and ok=false means cancel.
struct DialogAnswer {
    int button = 0;
    QString text;
    bool ok = true;
};
using DialogResponder = std::function<DialogAnswer(const DialogCall&)>;
// Installs a responder (nullptr restores real dialogs). Every call is also recorded.
void SetDialogResponder(DialogResponder responder);
const std::vector<DialogCall>& RecordedDialogs();
void ClearRecordedDialogs();

// ---- modal windows of the program's own ----
class QDialog;
// Runs a built dialog modally; true when it ended accepted.
bool RunModalDialog(QDialog& dialog);
// Runs a dialog of the caller's modally, then calls forget. The parent may go while the dialog
// runs, taking the dialog with it; it is then not deleted a second time.
bool RunOwnedModalDialog(std::unique_ptr<QDialog> dialog, const std::function<void()>& forget);
// Test seam: the responder gets the shown dialog instead of a modal loop and acts on it (fills,
// clicks); when it returns, a dialog still open is rejected. nullptr: real modal loops.
void SetModalDialogResponderForTests(std::function<void(QDialog&)> responder);
