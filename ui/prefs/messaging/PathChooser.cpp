/*
 * Asks the context's dialogs for a file and carries the answer to the setting and the field.
 */
#include "ui/prefs/messaging/PathChooser.h"

#include <QLineEdit>

#include "platform/Defaults.h"

namespace qnd::prefs {

bool choosePathInto(const PaneContext& ctx, QLineEdit& field, const setting::Key<QString>& key,
                    const QString& startFolder, const QStringList& suffixes) {
    const std::optional<QString> path = ctx.dialogs.chooseFile(startFolder, suffixes);
    if (!path) return false;
    // setText() does not emit editingFinished, so the setting is written explicitly here.
    ctx.settings.set(key, *path);
    field.setText(*path);
    return true;
}

}  // namespace qnd::prefs
