#pragma once
// The importer's windows all show their texts in the system font at 12 points.
//
// Thread-safety: main thread only (fonts are GUI objects).

#include <QFont>
#include <QFontDatabase>

namespace qnd::importer {

inline QFont windowFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(12);
    return font;
}

}  // namespace qnd::importer
