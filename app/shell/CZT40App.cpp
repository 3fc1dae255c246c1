/*
 * Runs the program from start to end: it parses the command line, installs a simulated keyboard if
 * asked, detects the keyboard's model and loads the pictures for it, then either writes
 * screenshots or shows the main window until it closes. The one ConfigStore lives in a
 * function-local static, so it outlives run and every window that refers to it.
 */
#include "app/shell/CZT40App.h"

#include "app/config/ConfigStore.h"
#include "app/shell/AppResources.h"
#include "app/shell/DeviceMonitor.h"
#include "app/shell/DeviceWorker.h"
#include "app/shell/SimulatedKeyboard.h"
#include "app/shell/StartOptions.h"
#include "app/shell/WindowMessages.h"
#include "app/windows/main/CZT40Dlg.h"
#include "app/windows/main/Screenshots.h"
#include "simulator/SimulatorBackend.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

ConfigStore& CZT40App::store() {
    static ConfigStore theStore;
    return theStore;
}

// One first call, then up to 11 more while the answer stays 0, each followed by a one-second
// pause; with no keyboard that is 12 calls and about 11 seconds of waiting.
int CZT40App::detectModel(CZT40HWI& device, const std::function<void(int ms)>& pause) {
    int type = device.DetectDeviceType();
    for (int retry = 0; type == 0 && retry < 11; ++retry) {
        type = device.DetectDeviceType();
        pause(1000);
    }
    return type;
}

int CZT40App::run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QORVANT"));
    // Hiding the only window in the notification area must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<std::string> args;
    const QStringList qtArgs = QCoreApplication::arguments();
    // Index 0 is the program's own name, so the options start at 1.
    for (qsizetype i = 1; i < qtArgs.size(); ++i)
        args.push_back(qtArgs[i].toStdString());
    const StartOptionsResult parsed = parseStartOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "QORVANT: %s\n", parsed.error.c_str());
        return 2;
    }
    const StartOptions& o = parsed.options;
    if (o.help) {
        std::fputs(startOptionsHelp(), stdout);
        return 0;
    }

    std::shared_ptr<SimulatorBackend> sim;
    if (!installSimulatedKeyboard(o, sim))
        return 2;

    MessageBridge bridge;
    ConfigStore& st = store();

    st.deviceType = detectModel(
        st.device, [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });

    AppResources& res = AppResources::current();
    res.loadPictures(st.deviceType, AppResources::defaultPackDir());
    res.createDrawingObjects();
    st.initNameTables();

    int status = 0;
    {
        if (o.screenshotDir) {
            status = writeMainWindowScreenshots(st, sim.get(), *o.screenshotDir) ? 0 : 1;
        } else {
            CZT40Dlg dlg(st);
            // Declared after dlg, so it is destroyed first, before the window its callback uses.
            DeviceMonitor monitor([&dlg] { dlg.deviceChanged(); });
            dlg.exec();
        }
        // No transfer may outlive the window that started it into the store's destruction.
        DeviceWorker::waitIdle();
    }
    // The drawing resources, the transfer hook and the HID backend are cleared only after waitIdle
    // has returned.
    res.release();
    DeviceWorker::setAfterTransfer(nullptr);
    setHidBackend(nullptr);
    return status;
}
