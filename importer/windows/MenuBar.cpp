/*
 * Builds a menu bar whose Quit and About items call the functions passed in, while its editing
 * items act on whichever widget has the focus when they are triggered. An editing item carries a
 * slot name, not a target, and editFocused() finds that slot through Qt's meta-object system, so
 * one menu serves different kinds of text field. Menus and actions are owned by the bar and go
 * with it.
 */
#include "importer/windows/MenuBar.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QWidget>

namespace qnd::importer {

namespace {

// An editing command for the focused text field, as the standard items do: the text
// fields all have slots of these names; a read-only field is only ever copied from.
void editFocused(const char* slot, bool changes_text) {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return;
    // A widget without this property gives an invalid variant, which reads as false, so the slot
    // lookup below decides about it.
    if (changes_text && focus->property("readOnly").toBool()) return;
    // The lookup wants a full signature, so "undo" becomes "undo()"; a focused widget without such
    // a slot, a button for instance, is left alone.
    if (focus->metaObject()->indexOfSlot(
            QMetaObject::normalizedSignature((QByteArray(slot) + "()").constData())) < 0) {
        return;
    }
    QMetaObject::invokeMethod(focus, slot);
}

void addEditItem(QMenu* menu, const QString& text, const QKeySequence& keys, const char* slot,
                 bool changes_text) {
    QAction* action = menu->addAction(text);
    if (!keys.isEmpty()) action->setShortcut(keys);
    // The lambda keeps the bare pointer, so `slot` must outlive the menu, as the string literals
    // passed below do.
    QObject::connect(action, &QAction::triggered, menu,
                     [slot, changes_text] { editFocused(slot, changes_text); });
}

}  // namespace

QMenuBar* buildMenuBar(QWidget* parent, const std::function<void()>& quit,
                       const std::function<void()>& about) {
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("MenuBar1"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    QAction* quit_item = file->addAction(QStringLiteral("Quit"));
    quit_item->setObjectName(QStringLiteral("FileQuit"));
    quit_item->setShortcut(QKeySequence::Quit);
    quit_item->setMenuRole(QAction::QuitRole);
    // The connection holds its own copy of the function, so the caller's may go after this call;
    // with `bar` as context it ends when the bar does.
    QObject::connect(quit_item, &QAction::triggered, bar, quit);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    addEditItem(edit, QStringLiteral("&Undo"), QKeySequence::Undo, "undo", true);
    edit->addSeparator();
    addEditItem(edit, QStringLiteral("Cu&t"), QKeySequence::Cut, "cut", true);
    addEditItem(edit, QStringLiteral("&Copy"), QKeySequence::Copy, "copy", false);
    addEditItem(edit, QStringLiteral("&Paste"), QKeySequence::Paste, "paste", true);
    addEditItem(edit, QStringLiteral("Clear"), QKeySequence(), "clear", true);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    QAction* about_item = help->addAction(QStringLiteral("About ZEV Import..."));
    about_item->setObjectName(QStringLiteral("AppleAbout"));
    about_item->setMenuRole(QAction::AboutRole);
    QObject::connect(about_item, &QAction::triggered, bar, about);
    return bar;
}

}  // namespace qnd::importer
