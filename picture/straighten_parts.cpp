#include "picture/straighten_parts.h"

#include "app/globals.h"
#include "picture/image_object.h"
#include "picture/split_window.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPointer>

namespace {
constexpr int kStraightenButton = 6;

// The part's record and canvas take the straightened picture, which becomes its new rotation
// base; a picture the library cannot load, straighten or hand back leaves the part as it was.
void StraightenPart(ImageObject& image, int k)
{
    if (k < 1 || k > PartRecords->size() || k > PartCanvases->size()) return;
    const QPointer<Canvas> canvas = (*PartCanvases)[k - 1].data();
    if (!canvas || !image.LoadFromBytes((*PartRecords)[k - 1].picture)) return;
    image.Deskew();
    const QByteArray straightened = image.ToBytes();
    const QImage picture = DecodeBmp(straightened);
    if (picture.isNull()) return;
    (*PartRecords)[k - 1] = PartRecord{straightened, 0.0f};
    canvas->resize(picture.size());
    canvas->Clear();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (canvas) canvas->DrawPicture(picture, 0, 0, picture.width(), picture.height());
}
}  // namespace

void StraightenSplitParts()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    ImageObject image;
    if (ui->单张->isChecked()) {
        const int c = ui->高级选择夹1->currentIndex();
        if (c > 0) StraightenPart(image, c);
    } else {
        // Read again each round: the repaints between parts run events.
        for (int k = 1; k <= PartCanvases->size(); ++k) StraightenPart(image, k);
    }
}

void OnSplitToolbar2DropDown(int index)
{
    SplitControls* ui = SplitUi();
    if (ui && index == kStraightenButton) ui->矫正菜单->popup(QCursor::pos());
}

void OnSplitStraightenSingleMenuSelected()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    ui->单张->setChecked(true);
    ui->全部->setChecked(false);
    StraightenSplitParts();
}

void OnSplitStraightenAllMenuSelected()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    ui->全部->setChecked(true);
    ui->单张->setChecked(false);
    StraightenSplitParts();
}
