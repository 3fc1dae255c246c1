// Writes the skin pictures of every window as <id>.png into the folder given on the
// command line. Run by the build; the program loads the pictures by id at start-up.

#include "BacklightPainter.h"
#include "FirmwarePainter.h"
#include "KeyEditorPainter.h"
#include "SkinPainter.h"
#include "VirtualKeyboardPainter.h"

#include "app/shell/SkinImageIds.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <functional>
#include <set>
#include <vector>

namespace {

bool save(const QDir& dir, int id, const QImage& img) {
    const QString path = dir.filePath(QString::number(id) + QStringLiteral(".png"));
    if (img.save(path))
        return true;
    std::fprintf(stderr, "qorvant-skingen: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
}

bool saveTriple(const QDir& dir, const SkinImageTriple& ids,
                const std::function<QImage(SkinLook)>& paint) {
    return save(dir, ids.background, paint(SkinLook::Normal)) &&
           save(dir, ids.hover, paint(SkinLook::Hover)) &&
           save(dir, ids.checked, paint(SkinLook::Checked));
}

// The pictures of one window for every model, each id once: the first model that brings
// an id decides how it is drawn.
bool saveEveryModel(const QDir& dir, std::vector<int> (*idsOf)(int deviceType),
                    QImage (*paint)(int deviceType, SkinLook look)) {
    const SkinLook looks[] = {SkinLook::Normal, SkinLook::Hover};
    std::set<int> written;
    for (int model : {1, 2, 3, 4}) {
        const std::vector<int> ids = idsOf(model);
        for (std::size_t i = 0; i < ids.size() && i < 2; ++i)
            if (written.insert(ids[i]).second && !save(dir, ids[i], paint(model, looks[i])))
                return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qorvant-skingen OUTPUT_DIR\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "qorvant-skingen: cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (int model : {1, 2, 3, 4})
        ok = ok && saveTriple(dir, mainWindowImageIds(model),
                              [model](SkinLook look) { return paintMainWindow(model, look); });
    ok = ok && saveTriple(dir, progressWindowImageIds(),
                          [](SkinLook look) { return paintProgressWindow(look); });
    ok = ok && saveTriple(dir, virtualKeyboardImageIds(),
                          [](SkinLook look) { return paintVirtualKeyboard(look); });
    ok = ok && save(dir, scrollBarImageId(), paintScrollBarSkin());
    const std::vector<int> firmware = firmwareWindowImageIds();
    ok = ok && saveTriple(dir, {firmware[0], firmware[1], firmware[2]},
                          [](SkinLook look) { return paintFirmwareWindow(look); });
    ok = ok && saveEveryModel(dir, backlightWindowImageIds, paintBacklightWindow);
    ok = ok && saveEveryModel(dir, multiColourWindowImageIds, paintMultiColourWindow);

    // The key editor: three pictures per category, some of them per model group.
    std::set<int> editorDone;
    const SkinLook looks[] = {SkinLook::Normal, SkinLook::Hover, SkinLook::Checked};
    for (int model : {1, 2, 3, 4}) {
        const std::vector<int> ids = keyEditorImageIds(model);
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (editorDone.insert(ids[i]).second)
                ok = ok && save(dir, ids[i],
                                paintKeyEditor(static_cast<int>(i / 3) + 1, model, looks[i % 3]));
    }

    // Icons have their own numbers, apart from the pictures (128 is also a picture).
    const QString iconPath = dir.filePath(QStringLiteral("icon-%1.png").arg(kAppIconId));
    if (!paintAppIcon(64).save(iconPath)) {
        std::fprintf(stderr, "qorvant-skingen: cannot write %s\n",
                     iconPath.toLocal8Bit().constData());
        ok = false;
    }
    return ok ? 0 : 1;
}
