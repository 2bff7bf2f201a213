#pragma once
// The statistics text as it is built: runs of text, each in one of the fonts of the
// statistics window (the user's font or the user's fixed-pitch font, at a size in
// points). It is handed to the window as HTML and to the web pages as plain text.
//
// Thread-safety: a plain value, built by one thread.

#include <QString>
#include <vector>

class StatsText {
public:
    enum class Font { User, FixedPitch };

    struct Run {
        QString text;
        Font font = Font::User;
        int points = 12;
    };

    /// Appends text in a font; a run in the same font as the last one extends it.
    void append(const QString& text, Font font, int points);

    const std::vector<Run>& runs() const { return runs_; }
    bool isEmpty() const { return runs_.empty(); }

    /// The text alone.
    QString toPlainText() const;
    /// The text as an HTML document: one paragraph whose white space is kept, a span
    /// per run with its font family ("monospace" for the fixed-pitch font) and size.
    QString toHtml() const;

private:
    std::vector<Run> runs_;
};
