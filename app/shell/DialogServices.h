#pragma once

// Every modal question the program asks the user goes through this interface, so window
// tests answer from a script instead of blocking on a real box.

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class QFileDialog;
class QMessageBox;
class QWidget;
class QPoint;

class DialogServices {
public:
    enum class Icon { None, Information, Exclamation, Question, Error };
    // YesNoCancel: Cancel, Escape and the window's close answer Cancel.
    enum class Buttons { Ok, YesNo, YesNoCancel };
    enum Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

    virtual ~DialogServices() = default;

    // `detail`, when given, is shown below the text in a smaller type (what the system
    // said, the way out): the text itself stays as it is.
    virtual int messageBox(QWidget* parent, const QString& text, const QString& caption,
                           Buttons buttons, Icon icon, const QString& detail = QString()) = 0;
    // Empty result: the user cancelled. filter uses Qt's "name (*.ext);;..." form.
    virtual QString saveFileName(QWidget* parent, const QString& filter,
                                 const QString& defaultSuffix) = 0;
    virtual QString openFileName(QWidget* parent, const QString& filter,
                                 const QString& defaultSuffix) = 0;
    // Index of the chosen item, or -1 when the menu was dismissed. An item made of a
    // name, kSubmenuMark and an entry is that entry of the submenu with that name; items
    // that follow one another with the same name share one submenu.
    virtual int popupMenu(QWidget* parent, const QStringList& items, const QPoint& where) = 0;
    static constexpr QChar kSubmenuMark = u'\x1f';
    // Hands a file to the desktop's handler for its type.
    virtual void openWithDesktop(const QString& filePath) = 0;
    // The colour chooser in its full form, starting from `initial`. An invalid colour: the
    // user cancelled.
    virtual QColor chooseColour(QWidget* parent, const QColor& initial) = 0;
};

// The services in use; the Qt implementation unless a test installed its own.
DialogServices& dialogServices();
// nullptr restores the Qt implementation.
void setDialogServices(std::shared_ptr<DialogServices> services);

// The message box the Qt implementation shows, not yet run: centred over a visible parent
// or else on the screen, and wide enough that the window manager need not cut its caption.
// A detail's indented lines are commands to type or copy: each stays on one line, and the
// detail can be selected.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& text,
                                            const QString& caption, DialogServices::Buttons buttons,
                                            DialogServices::Icon icon,
                                            const QString& detail = QString());
// The file dialog the Qt implementation shows, not yet run. It starts in the folder of the
// file last chosen in this run, or in the user's documents folder the first time.
std::unique_ptr<QFileDialog> makeFileDialog(QWidget* parent, const QString& filter,
                                            const QString& defaultSuffix, bool save);

// Switches the texts of Qt's own dialogs (buttons, file dialogs, colour chooser) to the
// program's language ("zh-CN" or anything else for English), from the Qt translations
// installed on the system. False when they cannot be found; the dialogs then stay English.
bool setStandardDialogLanguage(const std::string& language);
