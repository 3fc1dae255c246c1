#include "app/shell/DialogServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>

#include <algorithm>

namespace {

// The folder the next file dialog opens in; empty until a file has been chosen.
QString& lastFolder() {
    static QString folder;
    return folder;
}

QString startFolder() {
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

class QtDialogServices final : public DialogServices {
public:
    int messageBox(QWidget* parent, const QString& text, const QString& caption, Buttons buttons,
                   Icon icon, const QString& detail) override {
        const std::unique_ptr<QMessageBox> box =
            makeMessageBox(parent, text, caption, buttons, icon, detail);
        const int r = box->exec();
        if (buttons == Buttons::YesNo)
            return r == QMessageBox::Yes ? Yes : No;
        if (buttons == Buttons::YesNoCancel)
            return r == QMessageBox::Yes ? Yes : r == QMessageBox::No ? No : Cancel;
        return Ok;
    }

    QString saveFileName(QWidget* parent, const QString& filter,
                         const QString& defaultSuffix) override {
        return runFileDialog(parent, filter, defaultSuffix, true);
    }

    QString openFileName(QWidget* parent, const QString& filter,
                         const QString& defaultSuffix) override {
        return runFileDialog(parent, filter, defaultSuffix, false);
    }

    int popupMenu(QWidget* parent, const QStringList& items, const QPoint& where) override {
        QMenu menu(parent);
        QMenu* submenu = nullptr;
        for (int i = 0; i < items.size(); ++i) {
            const qsizetype mark = items[i].indexOf(kSubmenuMark);
            if (mark < 0) {
                submenu = nullptr;
                menu.addAction(items[i])->setData(i);
                continue;
            }
            const QString name = items[i].left(mark);
            if (!submenu || submenu->title() != name)
                submenu = menu.addMenu(name);
            submenu->addAction(items[i].mid(mark + 1))->setData(i);
        }
        QAction* chosen = menu.exec(where);
        return chosen ? chosen->data().toInt() : -1;
    }

    void openWithDesktop(const QString& filePath) override {
        QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
    }

    QColor chooseColour(QWidget* parent, const QColor& initial) override {
        // Qt's own chooser shows the basic and custom colours, the spectrum and the
        // number boxes at once: the full form, on every desktop alike.
        QColorDialog dialog(initial, parent);
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedColor();
    }

private:
    static QString runFileDialog(QWidget* parent, const QString& filter,
                                 const QString& defaultSuffix, bool save) {
        const std::unique_ptr<QFileDialog> dialog =
            makeFileDialog(parent, filter, defaultSuffix, save);
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return {};
        QString path = dialog->selectedFiles().first();
        // Some desktop file choosers ignore the default suffix; a name without one gets it.
        if (save && !defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + defaultSuffix;
        lastFolder() = QFileInfo(path).absolutePath();
        return path;
    }
};

std::shared_ptr<DialogServices>& current() {
    static std::shared_ptr<DialogServices> services = std::make_shared<QtDialogServices>();
    return services;
}

} // namespace

DialogServices& dialogServices() {
    return *current();
}

void setDialogServices(std::shared_ptr<DialogServices> services) {
    current() = services ? std::move(services) : std::make_shared<QtDialogServices>();
}

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& text,
                                            const QString& caption, DialogServices::Buttons buttons,
                                            DialogServices::Icon icon, const QString& detail) {
    // A parent that is not on screen yet (the main window while it starts) would place the
    // box at its own unset position, the top-left corner: such boxes centre on the screen.
    if (parent && !parent->isVisible())
        parent = nullptr;
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(caption);
    // Texts written with Windows line ends break their lines at the LF alone.
    box->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (icon) {
    case DialogServices::Icon::Information:
        box->setIcon(QMessageBox::Information);
        break;
    case DialogServices::Icon::Exclamation:
        box->setIcon(QMessageBox::Warning);
        break;
    case DialogServices::Icon::Question:
        box->setIcon(QMessageBox::Question);
        break;
    case DialogServices::Icon::Error:
        box->setIcon(QMessageBox::Critical);
        break;
    case DialogServices::Icon::None:
        break;
    }
    if (buttons == DialogServices::Buttons::YesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
    } else if (buttons == DialogServices::Buttons::YesNoCancel) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::Cancel);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    // The detail before the caption's room below: setting it lays the box out anew. Its
    // indented lines are commands, each kept on one line.
    if (!detail.isEmpty()) {
        box->setInformativeText(detail);
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            int widest = 0;
            for (const QString& line : detail.split(QLatin1Char('\n')))
                if (line.startsWith(QLatin1String("  ")))
                    widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                widest = std::min(widest, screen->availableGeometry().width() * 3 / 4);
            label->setMinimumWidth(widest + label->fontMetrics().averageCharWidth());
        }
    }
    // A short text makes a narrow box, and the window manager then cuts a long caption
    // such as a model name. Room for the caption in a bold title font, the window icon and
    // the title bar's buttons keeps it whole.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(caption) + 160;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

std::unique_ptr<QFileDialog> makeFileDialog(QWidget* parent, const QString& filter,
                                            const QString& defaultSuffix, bool save) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setNameFilter(filter);
    dialog->setDefaultSuffix(defaultSuffix);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Read-only files are hidden from the choice; overwriting asks first (Qt's default).
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->setDirectory(startFolder());
    return dialog;
}

bool setStandardDialogLanguage(const std::string& language) {
    // Owned by the application, so it goes with it.
    static QPointer<QTranslator> installed;
    const bool chinese = language == "zh-CN";
    const QLocale locale = chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                   : QLocale(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(locale);
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    if (!chinese || !QCoreApplication::instance())
        return true; // Qt's own texts are English
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
