#pragma once

// One running program per user and keyboard: a second start asks the running one to bring
// its window back and ends, instead of a second program fighting over the keyboard. The
// running program holds a lock file and listens on a local socket beside it, both in the
// user's runtime folder.

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

class SingleInstance : public QObject {
public:
    // key names what is guarded (see keyFor); folder holds the lock file and the socket
    // (the user's runtime folder when empty).
    explicit SingleInstance(const QString& key, const QString& folder = QString());
    ~SingleInstance() override;

    // True: no other program of this key runs; this one now answers later starts. False:
    // one runs and has been asked to bring its window back.
    bool claim();

    // Run when a later start asks for the window.
    std::function<void()> onActivate;

    // The key of a run: the real keyboard, or the simulated keyboard of one state file.
    static QString keyFor(bool simulate, const QString& statePath);

private:
    QString socketPath;
    std::unique_ptr<QLockFile> lock;
    QLocalServer* server = nullptr;
};
