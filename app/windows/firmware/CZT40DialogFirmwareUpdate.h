#pragma once

// The firmware update window: shows the keyboard's version, lets the user choose a firmware
// file, refuses a file that is not meant for the connected model (by the beginning of its
// name) or that is no sound firmware image, and downloads the chosen file on the device
// worker while the bar grows.
//
// A download cannot be stopped halfway without leaving the keyboard partly programmed, so
// closing the window during one waits for its end (and its result) before the window goes.

#include "app/shell/SkinWindow.h"
#include "app/windows/firmware/FirmwareRecords.h"

#include <filesystem>
#include <string>

class ConfigStore;
class QPlainTextEdit;

class CZT40DialogFirmwareUpdate : public SkinWindow {
public:
    CZT40DialogFirmwareUpdate(ConfigStore& store, QWidget* owner);
    ~CZT40DialogFirmwareUpdate() override;

    // The name (without folder) of the file last chosen, accepted or not.
    std::u16string fileName;
    // The full path of the file last accepted.
    std::filesystem::path filePath;
    // Fill of the bar, 0..100.
    int percent = 0;
    // 1 while no download runs and Update may start one.
    int idle = 1;

    // Controls 1001 (version) and 1002 (file); exist after set-up.
    QPlainTextEdit* versionBox = nullptr;
    QPlainTextEdit* fileBox = nullptr;

    // Set-up, then the modal run. Always Rejected: nothing is returned to the opener.
    int exec() override;
    // Set-up without the modal run (tests, screenshots). Runs once.
    void setUp();

    // Takes a file chosen in the open dialog: accepted when its name begins with the
    // model's prefix, else refused with a message (the name is kept, so Update refuses too).
    void chooseFile(const QString& path);

    // Whether this window's download is still running.
    bool downloading() const { return running; }
    // Whether the window waits for its download to end before it closes.
    bool closeRequested() const { return closing; }

    // The beginning a firmware file's name must have for a model.
    static std::u16string requiredPrefix(int deviceType);

    void handlePostedMessage(unsigned msg, std::uintptr_t w, std::intptr_t l) override;
    void reject() override;

protected:
    float skinScale() const override;
    std::string skinLanguage() const override;
    void onCommand(int id) override;
    void paintExtras(QPainter& p) override;
    SkinMark markOf(const SkinButton& b) const override {
        return !b.isLabel && b.id == kFirmwareClose ? SkinMark::Close : SkinMark::None;
    }

private:
    // Shows the keyboard's version; a failure is told only when reportFailure is set.
    void readVersion(bool reportFailure = true);
    void openFile();
    void startDownload();
    void closeWindow();
    // The text for the store's language: Chinese for "zh-CN", English for "en-US", and
    // nothing (no message at all) for any other value.
    QString resultText(const char16_t* zh, const char16_t* en) const;
    void showPlain(const QString& text, const QString& detail = QString());
    void showWarning(const QString& text, const QString& detail = QString());

    ConfigStore& store;
    bool setUpDone = false;
    bool running = false;
    bool closing = false;
};
