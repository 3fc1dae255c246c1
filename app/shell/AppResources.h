#pragma once

// The drawing objects every window borrows: the model's pictures, the dark brush of the
// read-only text boxes and a table of 50 fonts whose index is the character height in
// pixels. Owned by the application object; windows never copy or free them.

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <vector>

class AppResources {
public:
    static constexpr int kFontCount = 50;

    // Where the program's data is found: the picture pack QORVANTRES and the help page
    // QORVANT.html. Beside the program first (a build tree, or a copy carried around with
    // its data), then the data folder installed with it, reached from the program's own
    // folder so that an installed tree still works when it is unpacked somewhere else.
    // When neither holds NAME, the path beside the program: a missing pack means empty
    // pictures, as it always has.
    static QString dataPath(const QString& name, const QString& programDir);
    static QString dataPath(const QString& name); // for the running program
    // The installed data folder as seen from a program in programDir.
    static QString installedDataDir(const QString& programDir);

    static QString defaultPackDir() { return dataPath(QStringLiteral("QORVANTRES")); }
    static QString helpPagePath() { return dataPath(QStringLiteral("QORVANT.html")); }

    // Takes the pictures of the model from the pack folder. Each is decoded when it is first
    // asked for, so that start-up decodes only what the main window shows; the rest can be
    // decoded while the program waits for the user (decodeNextPicture). A missing pack or
    // picture leaves that image empty; there is no message.
    void loadPictures(int deviceType, const QString& packDir);
    // Decodes one picture of the model that has not been asked for yet; false when none is
    // left.
    bool decodeNextPicture();
    void createDrawingObjects();
    void release();

    // An empty image when the model has no such picture or the pack lacks it.
    const QImage& image(int id) const;
    const QBrush& darkBrush() const { return brush; }
    // The faces of the font table, best first.
    static QStringList fontFamilies();
    // Index clamped to the table; 0 is the default-height font.
    const QFont& font(int index) const;
    const QIcon& icon() const { return appIcon; }

    // The resources of the running program (an empty set before start-up).
    static AppResources& current();

private:
    const QImage& decode(int id) const;

    QString pack;
    std::vector<int> pictureIds;          // of the model
    mutable std::map<int, QImage> images; // decoded so far (empty where the pack lacks one)
    QBrush brush;
    std::array<QFont, kFontCount> fonts;
    QIcon appIcon;
};
