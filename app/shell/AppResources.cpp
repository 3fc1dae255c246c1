/*
 * Holds the pictures, brush, fonts and icon that windows draw with, in one process-wide instance
 * reached through current(). loadPictures records the model's picture ids and the pack folder and
 * builds the icon; image() then decodes each listed picture on its first request and keeps it in
 * images, while decodeNextPicture lets an idle timer fill the same cache ahead of time.
 * createDrawingObjects fills the brush and the font table, and release drops the pictures and the
 * icon again. dataPath looks for a data file beside the program before the installed data folder.
 */
#include "app/shell/AppResources.h"

#include "app/shell/SkinButton.h"
#include "app/shell/SkinImageIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

// QORVANT_DATA_FROM_BINDIR comes from the build: the installed data folder relative to the
// installed programs' folder, "../share/qorvant" in the usual layout.

QString AppResources::installedDataDir(const QString& programDir) {
    // cleanPath folds the ".." away: a program folder "/usr/bin" with "../share/qorvant" gives
    // "/usr/share/qorvant".
    return QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(QORVANT_DATA_FROM_BINDIR)));
}

QString AppResources::dataPath(const QString& name, const QString& programDir) {
    const QString beside = QDir(programDir).filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir(installedDataDir(programDir)).filePath(name);
    // When neither file exists the path beside the program comes back, so callers always get a
    // path, which then simply fails to load.
    return QFileInfo::exists(installed) ? installed : beside;
}

QString AppResources::dataPath(const QString& name) {
    return dataPath(name, QCoreApplication::applicationDirPath());
}

void AppResources::loadPictures(int deviceType, const QString& packDir) {
    // Clearing first drops pictures decoded from an earlier model or pack, so the cache never
    // mixes two packs.
    images.clear();
    pack = packDir;
    pictureIds = imageIdsForModel(deviceType);
    const QDir dir(packDir);
    QImage iconImage;
    if (iconImage.load(dir.filePath(QStringLiteral("icon-%1.png").arg(kAppIconId))))
        appIcon = QIcon(QPixmap::fromImage(iconImage));
    // Reached both when the icon file is missing and when it fails to decode.
    if (appIcon.isNull()) {
        // A tray entry needs some icon even without the pack.
        QPixmap pm(32, 32);
        pm.fill(QColor(20, 20, 20));
        QPainter p(&pm);
        p.setPen(QColor(255, 111, 0));
        p.drawRect(3, 8, 25, 15);
        appIcon = QIcon(pm);
    }
}

QStringList AppResources::fontFamilies() {
    // A wide desktop default (DejaVu Sans) would push "Multimedia" or "ReadCounter" out
    // of their rectangles. Chinese falls back to the system's CJK face through fontconfig.
    QStringList faces;
    for (const char* face : kSkinFontFaces)
        faces << QString::fromLatin1(face);
    return faces;
}

void AppResources::createDrawingObjects() {
    brush = QBrush(QColor(20, 20, 20));
    for (int i = 0; i < kFontCount; ++i) {
        QFont f;
        f.setFamilies(fontFamilies());
        // Index 0 keeps QFont's default size; every other index i gets a height of i pixels, so
        // fonts[12] is 12 pixels high.
        if (i > 0)
            f.setPixelSize(i);
        fonts[i] = f;
    }
}

void AppResources::release() {
    images.clear();
    pictureIds.clear();
    appIcon = QIcon();
}

const QImage& AppResources::decode(int id) const {
    QImage img;
    const QString file = QDir(pack).filePath(QString::number(id) + QStringLiteral(".png"));
    if (QFile::exists(file) && img.load(file))
        img = img.convertToFormat(QImage::Format_RGB32);
    // A picture that is missing or fails to load is stored as a null image too, so later requests
    // answer from the cache without touching the disk again.
    return images.emplace(id, std::move(img)).first->second;
}

const QImage& AppResources::image(int id) const {
    static const QImage empty;
    if (auto it = images.find(id); it != images.end())
        return it->second;
    // Ids outside the model's list are never decoded or cached, so asking for them costs no file
    // access.
    if (std::find(pictureIds.begin(), pictureIds.end(), id) == pictureIds.end())
        return empty;
    return decode(id);
}

bool AppResources::decodeNextPicture() {
    // Each call decodes at most one picture, the first in the model's order not yet cached, so
    // each turn of the idle timer stays short.
    for (int id : pictureIds)
        if (!images.count(id)) {
            decode(id);
            return true;
        }
    return false;
}

const QFont& AppResources::font(int index) const {
    // Out-of-range indexes are clamped: -3 gives fonts[0], 80 gives fonts[49].
    if (index < 0)
        index = 0;
    if (index >= kFontCount)
        index = kFontCount - 1;
    return fonts[index];
}

AppResources& AppResources::current() {
    // A function-local static: built on the first call and kept until the program exits.
    static AppResources resources;
    return resources;
}
