#include "picture/split_saving.h"

#include "app/globals.h"
#include "picture/split_parts.h"
#include "picture/split_window.h"
#include "picture/saving.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/image_converter.h"
#include "platform/wait.h"

#include <QPointer>

namespace {
// Time-stamp names change once a second.
constexpr int kPauseBetweenSavesMs = 1000;
}

void SaveCurrentSplitPart()
{
    if (const std::optional<SplitPart> part = CurrentSplitPart()) SavePictureBytes(part->canvas->Snapshot());
}

void SaveAllSplitParts()
{
    if (!SplitUi()) return;
    // The pauses run events: a new split or closing the window may come between two saves.
    const QList<QPointer<Canvas>> parts(PartCanvases->begin(), PartCanvases->end());
    bool allSaved = true;
    for (const QPointer<Canvas>& part : parts) {
        if (!SplitUi() || !part) {
            allSaved = false;
            break;
        }
        if (SavePictureBytes(part->Snapshot()).result != kConvertOk) allSaved = false;
        WaitOneStep(kPauseBetweenSavesMs);
    }
    if (!SplitUi()) return;
    if (allSaved)
        ShowMessage(QStringLiteral("图片保存成功"), MbInfo);
    else
        ShowMessage(QStringLiteral("部分图片保存失败"), MbError);
}
