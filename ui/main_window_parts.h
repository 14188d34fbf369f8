#pragma once
// Pieces of the main window, built in this order by CreateMainWindow, and the small helpers
// it shares with the program's dialogs.
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

struct MainControls;
class QDialog;
class QLabel;

void BuildToolBars(MainControls& ui);
void BuildScanGroup(MainControls& ui);
void BuildSaveGroup(MainControls& ui);
void BuildLeftColumn(MainControls& ui);
void BuildPageFrame(MainControls& ui);
void BuildPanels(MainControls& ui);
void BuildMenus(MainControls& ui);

// Creates a control named after its design name at its design box.
template <typename W, typename... Args>
W* Place(QWidget* parent, const char* name, QRect box, Args&&... args)
{
    W* widget = new W(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(box);
    return widget;
}

// A modal dialog of fixed size, named, titled and sized to its outer size, with a close box.
std::unique_ptr<QDialog> MakeFixedDialog(QWidget* parent, const char* name, const QString& title, QSize outer);
// A label with its caption, vertically centred like the edits beside it.
QLabel* PlaceLabel(QWidget* parent, const char* name, QRect box, const QString& caption);
// Fills the control with a ground colour instead of showing its parent through it.
void SetGround(QWidget* widget, QColor colour);
// A picture box with a thin single-line border.
void SetThinBorder(QLabel* box);
