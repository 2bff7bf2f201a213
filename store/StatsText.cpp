/*
 * Collects styled runs in order and renders them as bare text or as a complete HTML document; both
 * renderings walk the same runs.
 */
#include "store/StatsText.h"

void StatsText::append(const QString& text, Font font, int points) {
    if (text.isEmpty()) return;
    // Only the last run is compared, so neighbouring runs differ in font or size and toHtml()
    // opens a new span just where the style changes.
    if (!runs_.empty() && runs_.back().font == font && runs_.back().points == points) {
        runs_.back().text += text;
        return;
    }
    runs_.push_back(Run{text, font, points});
}

QString StatsText::toPlainText() const {
    QString out;
    for (const Run& r : runs_) out += r.text;
    return out;
}

QString StatsText::toHtml() const {
    QString out = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
        "<p style=\"white-space: pre-wrap; margin: 0\">");
    for (const Run& r : runs_) {
        // Escaping must come first: run after the replacement, it would turn the inserted break
        // tags into visible text.
        QString text = r.text.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        out += QStringLiteral("<span style=\"%1font-size: %2pt\">")
                   .arg(r.font == Font::FixedPitch ? QStringLiteral("font-family: monospace; ")
                                                   : QString())
                   .arg(r.points);
        out += text;
        out += QStringLiteral("</span>");
    }
    out += QStringLiteral("</p></body></html>");
    return out;
}
