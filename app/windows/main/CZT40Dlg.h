#pragma once

// The main window: the keyboard picture with one clickable area per key, the command
// row, the layer switch, the colour legend and the statistics box.

#include "app/shell/SkinWindow.h"

#include <QColor>
#include <QIcon>

#include <array>
#include <functional>
#include <vector>

class ConfigStore;
class QCheckBox;
class QPlainTextEdit;
struct KeyDifference;
class QSystemTrayIcon;
class QTimer;
class QMenu;
struct TextPair;

class CZT40Dlg : public SkinWindow {
public:
    // Mouse messages carried by the notification-area message.
    static constexpr std::intptr_t kTrayLeftDoubleClick = 0x0203;
    static constexpr std::intptr_t kTrayRightButtonUp = 0x0205;
    static constexpr std::intptr_t kTrayLeftButtonUp = 0x0202;
    static constexpr int kTrayIconId = 128;

    // Runs another window modally over the main window and returns its result. The key
    // editor, backlight and firmware windows hook in here; without a hook the command
    // does nothing.
    using WindowRunner = std::function<int(QWidget* owner, ConfigStore& store)>;
    static WindowRunner runKeyEditor;
    static WindowRunner runBacklight;
    static WindowRunner runFirmware;

    explicit CZT40Dlg(ConfigStore& store, QWidget* parent = nullptr);
    ~CZT40Dlg() override;

    // Opens the keyboard and builds the window. false: the keyboard cannot be used (the
    // user has been told); the modal run then ends at once.
    bool setUp();
    // Set-up, then the modal run until the window is closed, also while it is hidden in
    // the notification area. Accepted after the exit command, Rejected after the tray
    // menu's exit or a lost keyboard.
    int exec() override;

    // A keyboard was plugged in or out.
    void deviceChanged();
    // Shows the window again wherever it went (notification area, minimised, behind other
    // windows) and puts it in front: the tray icon's double click, a second start.
    void bringBack();
    // The notification area's message: icon id and mouse message. Returns the answer.
    int trayMessage(std::uintptr_t iconId, std::intptr_t mouseMessage);

    void handlePostedMessage(unsigned msg, std::uintptr_t w, std::intptr_t l) override;
    void reject() override;

    // The text the statistics box holds (with its \r\n line ends).
    const std::u16string& statisticsShown() const { return statsText; }
    QPlainTextEdit* statisticsBox() const { return statsBox; }
    bool trayIconVisible() const;
    // The record with an id (nullptr when none is used).
    SkinButton* record(int id);
    std::array<QColor, 9> markColors{};

    // Builds the statistics text and refreshes the box the way a repaint does.
    void refreshStatistics();

    // The heatmap of the keyboard's press counters over the keyboard picture, in place of
    // the assignment marks and their legend; off at start.
    QCheckBox* heatmapSwitch() const { return heatmapToggle; }
    bool heatmapShown() const { return showHeatmap; }
    // Whether WriteKeys reads the keys back and names the ones the keyboard holds
    // otherwise; on at every start (the program keeps no settings between runs).
    QCheckBox* verifySwitch() const { return verifyToggle; }
    bool verifiesWrites() const { return verifyAfterWrite; }

    // A key area is named by its caption and its assignment on the layer shown; the layer
    // switch is a check box "Fn layer".
    std::u16string recordName(const SkinButton& b) const override;
    SkinRole recordRole(const SkinButton& b) const override;
    SkinMark markOf(const SkinButton& b) const override;

protected:
    float skinScale() const override;
    std::string skinLanguage() const override;
    void onLeftButtonUp(QPoint clientPoint) override;
    void afterRecordPainted(QPainter& p, std::size_t index) override;
    void paintEvent(QPaintEvent* e) override;
    void paintExtras(QPainter& p) override;
    void beforePaint() override { prepareFrame(); }
    void closeEvent(QCloseEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    int firstFocus() const override;

private:
    void runCommand(int id, int recordIndex);
    void prepareFrame();
    void waitForWorker();
    int runProgress(int mode, bool* succeeded, std::vector<KeyDifference>* differences = nullptr);
    // After a verified write: which keys the keyboard holds otherwise.
    void showWriteDifferences(const std::vector<KeyDifference>& differences);
    void makeSwitches();
    void nameSwitches();
    // The counters to show, or false when they have not been read.
    bool pressCountsKnown(int* highest) const;
    void showOk();
    void showTransferFailed();
    bool saveProfileAs();
    // The open command: loads the chosen profile, or says why it was not loaded (and that
    // nothing changed), or which of its numbers were clamped.
    void openProfile();
    void exitCommand();
    void hideToTray();
    QString modelCaption() const;
    QString tr2(const char16_t* zh, const char16_t* en) const;
    QString text(const TextPair& pair) const;
    int hoveredKey() const;

    ConfigStore& store;
    QPlainTextEdit* statsBox = nullptr;
    QSystemTrayIcon* tray = nullptr;
    QMenu* trayMenu = nullptr;
    QIcon appIcon;
    std::u16string statsText;
    int guardTimerId = 0;
    int deviceRetryTimerId = 0;
    bool waitingForWorker = false;
    // The assignment modes of the layer shown, as taken from the store for this frame.
    int shownMode[109] = {};
    bool setUpDone = false;
    bool setUpFailed = false;
    QCheckBox* heatmapToggle = nullptr;
    QCheckBox* verifyToggle = nullptr;
    bool showHeatmap = false;
    bool verifyAfterWrite = true;
};
