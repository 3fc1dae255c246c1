/*
 * Fills the firmware update window's record table. It sets five clickable buttons that draw no
 * text and six labels that carry the Chinese and English captions, all placed in design pixels of
 * the 370 by 250 layout.
 */
#include "app/windows/firmware/FirmwareRecords.h"

void fillFirmwareRecords(SkinButton* b) {
    // The buttons take the clicks and draw no text; the labels draw the captions. Tips carry
    // the Chinese name, as in every other window.
    fillSkinRecord(b[0], kFirmwareClose, false, u"", u"", u"关闭", {332, 9, 355, 45});
    fillSkinRecord(b[1], kFirmwareGetVersion, false, u"", u"", u"获取固件版本",
                   {220, 70, 333, 100});
    fillSkinRecord(b[2], kFirmwareOpen, false, u"", u"", u"打开", {270, 108, 333, 140});
    fillSkinRecord(b[3], kFirmwareUpdate, false, u"", u"", u"更新", {47, 201, 129, 235});
    fillSkinRecord(b[4], kFirmwareCancel, false, u"", u"", u"取消", {237, 201, 327, 235});
    fillSkinRecord(b[5], kFirmwareFileLabel, true, u"载入文件：", u"File", u"载入文件：",
                   {42, 116, 119, 135});
    fillSkinRecord(b[6], kFirmwareTitle, true, u"键盘固件升级", u"Firmware Update", u"键盘固件升级",
                   {100, 13, 266, 45});
    // Each caption label keeps its button's left and right edges but starts lower (Get Version at
    // 76 against 70, Open at 116 against 108), which sets the text in the lower part of the
    // button's area.
    fillSkinRecord(b[7], kFirmwareGetVersionText, true, u"获取固件版本", u"Get Version",
                   u"获取固件版本", {220, 76, 333, 100});
    fillSkinRecord(b[8], kFirmwareOpenText, true, u"打开", u"Open", u"打开", {270, 116, 333, 138});
    fillSkinRecord(b[9], kFirmwareUpdateText, true, u"更新", u"Update", u"更新",
                   {47, 209, 129, 235});
    fillSkinRecord(b[10], kFirmwareCancelText, true, u"取消", u"Cancel", u"取消",
                   {237, 209, 327, 235});
}
