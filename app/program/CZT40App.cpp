#include "app/program/CZT40App.h"

#include "app/config/ConfigStore.h"
#include "app/shell/AppResources.h"
#include "app/shell/Desktop.h"
#include "app/shell/DetectionWindow.h"
#include "app/shell/DeviceMonitor.h"
#include "app/shell/DeviceWorker.h"
#include "app/shell/KeyboardGrab.h"
#include "app/shell/SimulatedKeyboard.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StartLanguage.h"
#include "app/shell/StartOptions.h"
#include "app/shell/WindowMessages.h"
#include "app/shell/WindowOrder.h"
#include "app/windows/backlight/CZT40DialogBkLightSettings.h"
#include "app/windows/firmware/CZT40DialogFirmwareUpdate.h"
#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"
#include "app/windows/main/CZT40Dlg.h"
#include "app/windows/main/Screenshots.h"
#include "app/windows/virtualkeyboard/VirtualKeyboardDemo.h"
#include "simulator/SimulatorSession.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <system_error>

namespace {

// Runs a step once the window's first paint is over.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget& window, std::function<void()> step)
        : window(window), step(std::move(step)) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !painted) {
            painted = true;
            window.removeEventFilter(this);
            QTimer::singleShot(0, this, step);
        }
        return false;
    }

private:
    QWidget& window;
    std::function<void()> step;
    bool painted = false;
};

// For measuring start-up (bench-startup): with QORVANT_EXIT_AFTER_FIRST_PAINT set, the
// program tells on standard output when the main window's first paint was done (on the
// system-wide monotonic clock) and how much CPU time it had taken until then, and ends.
void reportFirstPaint() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    const double cpuMs = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
                         double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
    std::printf("first-paint monotonic-ns=%lld cpu-ms=%.1f\n",
                (long long)now.tv_sec * 1000000000LL + now.tv_nsec, cpuMs);
    std::fflush(stdout);
}

} // namespace

ConfigStore& CZT40App::store() {
    static ConfigStore theStore;
    return theStore;
}

int CZT40App::detectModel(CZT40HWI& device, const std::function<void(int ms)>& pause,
                          const std::function<void(int attempt)>& beforeRetry) {
    int type = device.DetectDeviceType();
    for (int retry = 0; type == 0 && retry < kDetectionCalls - 1; ++retry) {
        if (beforeRetry)
            beforeRetry(retry + 2);
        type = device.DetectDeviceType();
        pause(1000);
    }
    return type;
}

int CZT40App::detectModelShowingProgress(CZT40HWI& device,
                                         const std::function<void(int ms)>& pause) {
    std::unique_ptr<DetectionWindow> window;
    return detectModel(device, pause, [&window](int attempt) {
        if (!window)
            window = std::make_unique<DetectionWindow>();
        window->setAttempt(attempt, kDetectionCalls);
        window->show();
        window->raise();
        QCoreApplication::processEvents();
    });
}

void CZT40App::installWindowRunners() {
    CZT40Dlg::runKeyEditor = runKeyMapSettings;
    CZT40Dlg::runBacklight = [](QWidget* owner, ConfigStore& s) {
        CZT40DialogBkLightSettings window(s, owner);
        return window.exec();
    };
    CZT40Dlg::runFirmware = [](QWidget* owner, ConfigStore& s) {
        CZT40DialogFirmwareUpdate window(s, owner);
        return window.exec();
    };
}

int CZT40App::run(int argc, char** argv) {
    choosePlatformOrder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QORVANT"));
    // The Wayland app id: it names the installed qorvant.desktop, so the desktop shows the
    // program's icon and remembers the user's answer to holding back its shortcuts.
    QGuiApplication::setDesktopFileName(QStringLiteral("qorvant"));
    // Hiding the only window in the notification area must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    keepModalWindowsOnTop();

    std::vector<std::string> args;
    const QStringList qtArgs = QCoreApplication::arguments();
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

    // One program per user and keyboard: a second start brings the running window back.
    // Screenshot runs show nothing and are never in the way of a running program.
    std::unique_ptr<SingleInstance> instance;
    if (!o.screenshotDir) {
        const QString state =
            o.statePath ? QString::fromStdString(o.statePath->string()) : QString();
        instance = std::make_unique<SingleInstance>(SingleInstance::keyFor(o.simulate, state));
        if (!instance->claim()) {
            std::fputs("QORVANT: already running; its window was brought to the front\n", stderr);
            return 0;
        }
    }

    std::shared_ptr<SimulatorSession> simulator;
    if (!installSimulatedKeyboard(o, simulator))
        return 2;

    MessageBridge bridge;
    // Recording takes the keyboard through this source, and lets go of it at the latest
    // when the program ends.
    KeyboardGrabRegistration keystrokes;
    ConfigStore& st = store();

    // The pauses keep the event loop turning, so the detection window is drawn and a
    // second start of the program is answered.
    st.deviceType = detectModelShowingProgress(st.device, [](int ms) {
        QEventLoop wait;
        QTimer::singleShot(ms, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    });

    AppResources& res = AppResources::current();
    res.loadPictures(st.deviceType, AppResources::defaultPackDir());
    res.createDrawingObjects();
    st.initNameTables();
    // The desktop's language, where it is not Chinese (the tables start in Chinese).
    st.language = startLanguage();

    int status = 0;
    {
        if (o.screenshotDir) {
            // The simulated keyboard, when there is one, gets a few key presses to count.
            ScreenshotKeyPresser press;
            if (simulator)
                press = [&simulator](int key, int times) {
                    simulator->keyboard()->pressKey(key, times);
                };
            status = writeMainWindowScreenshots(st, press, *o.screenshotDir) ? 0 : 1;
        } else {
            installWindowRunners();
            CZT40Dlg dlg(st);
            if (o.virtualKeyboard)
                CZT40Dlg::runKeyEditor = [mode = o.virtualKeyboard](QWidget* owner,
                                                                    ConfigStore& s) {
                    return runVirtualKeyboardDemo(owner, s, mode);
                };
            DeviceMonitor monitor([&dlg] { dlg.deviceChanged(); });
            instance->onActivate = [&dlg] { dlg.bringBack(); };
            // The other windows' pictures are decoded while the program waits for the
            // user, one at a time, so the first of them opens without that pause.
            QTimer decoding;
            QObject::connect(&decoding, &QTimer::timeout, [&decoding, &res] {
                if (!res.decodeNextPicture())
                    decoding.stop();
            });
            const bool measuring = qEnvironmentVariableIsSet("QORVANT_EXIT_AFTER_FIRST_PAINT");
            AfterFirstPaint shown(dlg, [&] {
                if (measuring) {
                    reportFirstPaint();
                    dlg.QDialog::done(QDialog::Accepted);
                } else {
                    decoding.start(0);
                }
            });
            dlg.exec();
            instance->onActivate = nullptr;
        }
        // No transfer may outlive the window that started it into the store's destruction.
        DeviceWorker::waitIdle();
    }
    res.release();
    DeviceWorker::setAfterTransfer(nullptr);
    setHidBackend(nullptr);
    return status;
}
