#include "app/shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
}

SingleInstance::SingleInstance(const QString& key, const QString& folder) {
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    socketPath = QDir(dir).filePath(key + QStringLiteral(".socket"));
    lock = std::make_unique<QLockFile>(QDir(dir).filePath(key + QStringLiteral(".lock")));
    // A running program keeps its lock however long it runs; only the lock of a program
    // that is gone (its process no longer exists) is taken over.
    lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
    if (lock->tryLock(0)) {
        // A socket left behind by a program that died is in the way of listening.
        QLocalServer::removeServer(socketPath);
        server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server->nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QLocalSocket::readyRead, this, [this, s] {
                    if (s->readAll().contains(kActivate.trimmed()) && onActivate)
                        onActivate();
                });
            }
        });
        server->listen(socketPath);
        return true;
    }
    // The running program may still be starting up: try for a few seconds.
    for (int attempt = 0; attempt < 30; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(200)) {
            socket.write(kActivate);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}

QString SingleInstance::keyFor(bool simulate, const QString& statePath) {
    if (!simulate)
        return QStringLiteral("QORVANT");
    if (statePath.isEmpty())
        return QStringLiteral("QORVANT-simulated");
    // One program per state file: two would overwrite each other's keyboard memory.
    const QByteArray where = QFileInfo(statePath).absoluteFilePath().toUtf8();
    return QStringLiteral("QORVANT-simulated-") +
           QString::fromLatin1(
               QCryptographicHash::hash(where, QCryptographicHash::Sha256).toHex().left(16));
}
