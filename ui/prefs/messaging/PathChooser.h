#pragma once
// The panes' "Choose…" buttons: a file chooser whose path is written under its key
// at once and shown in its field; a cancelled chooser changes nothing.
//
// Thread-safety: main thread only.

#include <QString>
#include <QStringList>

#include "platform/SettingKey.h"
#include "ui/prefs/PrefsPane.h"

class QLineEdit;

namespace qnd::prefs {

/// True when a file was chosen (and written); false when the chooser was cancelled.
bool choosePathInto(const PaneContext& ctx, QLineEdit& field, const setting::Key<QString>& key,
                    const QString& startFolder = QString(),
                    const QStringList& suffixes = QStringList());

}  // namespace qnd::prefs
