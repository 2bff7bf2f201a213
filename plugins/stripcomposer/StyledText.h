#pragma once
// The styled text of a banner item: runs of text, each with its font family, size,
// weight, slant and colour. It is what the settings file keeps (as RTF, RtfText.h),
// what the banner draws and what the editor shows (through QTextDocument).
//
// Thread-safety: plain values and functions; the QTextDocument helpers need the GUI
// application (fonts) and are for the main thread.

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>

class QTextDocument;

struct TextStyle {
    QString family;
    double pointSize = 12.0;
    bool bold = false;
    bool italic = false;
    QColor colour = Qt::black;

    bool operator==(const TextStyle&) const = default;
    /// The system font at 12 points, black: a new item's style.
    static TextStyle standard();
};

struct TextRun {
    QString text;
    TextStyle style;

    bool operator==(const TextRun&) const = default;
};

/// Runs in reading order; neighbours of the same style are kept merged.
using StyledText = QList<TextRun>;

namespace styledtext {

/// The characters without their styling.
QString plainText(const StyledText& text);
/// Appends `run`, merging it into the last run when they share their style.
void append(StyledText& text, const TextRun& run);
/// All characters replaced by `chars`, in the style of the first run (the standard
/// style when there is none): a live item keeps the look the user gave it.
StyledText withText(const StyledText& styled, const QString& chars);

/// The margin, in points, between an item's frame and its text, in the editor and in
/// the drawn banner alike.
inline constexpr double kItemMargin = 2.0;
/// Fills `document` with the text (margin kItemMargin).
void toDocument(const StyledText& text, QTextDocument& document);
StyledText fromDocument(const QTextDocument& document);
/// The size that fits the whole text on its lines, margins included.
QSizeF fitSize(const StyledText& text);

}  // namespace styledtext
