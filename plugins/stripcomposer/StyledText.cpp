#include "plugins/stripcomposer/StyledText.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

TextStyle TextStyle::standard() {
    TextStyle style;
    style.family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return style;
}

namespace styledtext {

QString plainText(const StyledText& text) {
    QString chars;
    for (const TextRun& run : text) chars += run.text;
    return chars;
}

void append(StyledText& text, const TextRun& run) {
    if (run.text.isEmpty()) return;
    if (!text.isEmpty() && text.last().style == run.style) {
        text.last().text += run.text;
    } else {
        text.append(run);
    }
}

StyledText withText(const StyledText& styled, const QString& chars) {
    const TextStyle style = styled.isEmpty() ? TextStyle::standard() : styled.first().style;
    // No characters give an empty list, not a run without text, in keeping with append().
    if (chars.isEmpty()) return {};
    return {TextRun{chars, style}};
}

namespace {

QTextCharFormat formatOf(const TextStyle& style) {
    QTextCharFormat format;
    QFont font(style.family);
    font.setPointSizeF(style.pointSize > 0.0 ? style.pointSize : 12.0);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    format.setFont(font);
    format.setForeground(style.colour);
    return format;
}

TextStyle styleOf(const QTextCharFormat& format) {
    TextStyle style;
    const QFont font = format.font();
    style.family = font.family();
    // pointSizeF() is -1 for a font sized in pixels; 12 is used for it.
    style.pointSize = font.pointSizeF() > 0.0 ? font.pointSizeF() : 12.0;
    style.bold = font.bold();
    style.italic = font.italic();
    style.colour = format.foreground().style() == Qt::NoBrush ? QColor(Qt::black)
                                                              : format.foreground().color();
    return style;
}

}  // namespace

void toDocument(const StyledText& text, QTextDocument& document) {
    document.clear();
    document.setDocumentMargin(kItemMargin);
    QTextCursor cursor(&document);
    const TextStyle first = text.isEmpty() ? TextStyle::standard() : text.first().style;
    // Set before any text goes in, so that a document left empty still has a style for what is
    // typed into it.
    cursor.setBlockCharFormat(formatOf(first));
    cursor.setCharFormat(formatOf(first));
    for (const TextRun& run : text) {
        const QTextCharFormat format = formatOf(run.style);
        // Empty parts are kept: "A\n\nB" splits into "A", "" and "B", which makes three blocks
        // with a blank one in the middle.
        const QStringList lines = run.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) cursor.insertBlock(QTextBlockFormat(), format);
            cursor.insertText(lines.at(i), format);
        }
    }
}

StyledText fromDocument(const QTextDocument& document) {
    StyledText text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            // The break takes the style of the text before it, so append() merges it: two lines
            // "A" and "B" of one style come back as the single run "A\nB". A break with no text
            // before it has just its block's format to go by.
            const TextStyle style =
                text.isEmpty() ? styleOf(block.charFormat()) : text.last().style;
            append(text, {QStringLiteral("\n"), style});
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid()) append(text, {fragment.text(), styleOf(fragment.charFormat())});
        }
    }
    return text;
}

QSizeF fitSize(const StyledText& text) {
    QTextDocument document;
    toDocument(text, document);
    document.adjustSize();
    const QSizeF size = document.size();
    // Rounded up so that no fraction of a line is cut off: 57.2 by 18.5 becomes 58 by 19.
    return {std::ceil(size.width()), std::ceil(size.height())};
}

}  // namespace styledtext
