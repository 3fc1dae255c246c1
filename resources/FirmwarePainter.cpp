/*
 * Draws one picture of the firmware update window at its design size from its record table: dialog
 * body, two text box frames, progress track, then every hit-area record, the close record as a
 * close mark and the rest as buttons. The look picks the variant; Checked fills the progress
 * track.
 */
#include "FirmwarePainter.h"

#include "SkinPaintKit.h"

#include "app/windows/firmware/FirmwareRecords.h"

#include <QPainter>

#include <vector>

using namespace skinkit;

QImage paintFirmwareWindow(SkinLook look) {
    std::vector<SkinButton> records(kFirmwareRecordCount);
    fillFirmwareRecords(records.data());
    const QSize size(kFirmwareDesignWidth, kFirmwareDesignHeight);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paintDialogBody(p, size);

    paintTextBoxFrame(p, kFirmwareVersionBoxRect);
    // The file box's caption ends just before the box: its frame keeps closer on the left.
    SkinRect file = kFirmwareFileBoxRect;
    // file is a copy, so narrowing it leaves the shared rectangle unchanged.
    file.left += 3;
    paintTextBoxFrame(p, file);
    paintProgressTrack(p, toQRect(kFirmwareBarRect), look == SkinLook::Checked);
    for (const SkinButton& b : records) {
        if (!b.hitArea())
            continue;
        const QRect r = toQRect(b.rect);
        // The close mark is drawn 7 units in from top and bottom, lit only in the Hover picture.
        if (b.id == kFirmwareClose)
            paintCloseMark(p, QRectF(r).adjusted(0, 7, 0, -7), look == SkinLook::Hover);
        else
            paintButton(p, r, look);
    }
    return img;
}
