#include "app/windows/firmware/FirmwareRecords.h"

namespace {

// Tips carry the Chinese name, as in every other window.
void fillRecord(SkinButton& b, int id, bool isLabel, SkinRect rect, const char16_t* zh,
                const char16_t* en, const char16_t* tip) {
    b.id = id;
    b.isLabel = isLabel ? 1 : 0;
    b.rect = rect;
    setSkinText(b.caption, zh, en);
    setSkinText(b.tip, tip, tip);
}

} // namespace

void fillFirmwareRecords(SkinButton* b) {
    // The buttons take the clicks and draw no text; the labels draw the captions.
    fillRecord(b[0], kFirmwareClose, false, {332, 9, 355, 45}, u"", u"", u"关闭");
    fillRecord(b[1], kFirmwareGetVersion, false, {220, 70, 333, 100}, u"", u"", u"获取固件版本");
    fillRecord(b[2], kFirmwareOpen, false, {270, 108, 333, 140}, u"", u"", u"打开");
    fillRecord(b[3], kFirmwareUpdate, false, {47, 201, 129, 235}, u"", u"", u"更新");
    fillRecord(b[4], kFirmwareCancel, false, {237, 201, 327, 235}, u"", u"", u"取消");
    fillRecord(b[5], kFirmwareFileLabel, true, {42, 116, 119, 135}, u"载入文件：", u"File",
               u"载入文件：");
    fillRecord(b[6], kFirmwareTitle, true, {100, 13, 266, 45}, u"键盘固件升级", u"Firmware Update",
               u"键盘固件升级");
    fillRecord(b[7], kFirmwareGetVersionText, true, {220, 76, 333, 100}, u"获取固件版本",
               u"Get Version", u"获取固件版本");
    fillRecord(b[8], kFirmwareOpenText, true, {270, 116, 333, 138}, u"打开", u"Open", u"打开");
    fillRecord(b[9], kFirmwareUpdateText, true, {47, 209, 129, 235}, u"更新", u"Update", u"更新");
    fillRecord(b[10], kFirmwareCancelText, true, {237, 209, 327, 235}, u"取消", u"Cancel", u"取消");
}
