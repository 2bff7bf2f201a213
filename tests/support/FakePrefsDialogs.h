#pragma once
// The preferences panes' questions, sheets and choosers answered by a test, and
// what a pane is given (PaneContext) over a scratch settings file: every question
// and message is recorded, every answer comes from the queue the test filled, and
// every address opened is recorded instead of reaching a browser.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <optional>

#include "ui/prefs/PrefsPane.h"

namespace qnd::test {

class FakePrefsDialogs final : public qnd::prefs::PrefsDialogs {
public:
    struct Shown {
        QString title;
        QString text;
        QStringList buttons;
        bool critical = false;
    };

    /// Answers for the next questions, in order; an empty queue answers the default.
    std::deque<bool> answers;
    /// Paths for the next choosers, in order; nullopt is a cancelled chooser.
    std::deque<std::optional<QString>> chosen;

    QList<Shown> shown;          ///< every question and message, in order
    QStringList chooserFolders;  ///< the folder each file chooser opened in
    QList<QStringList> chooserSuffixes;

    bool ask(const QString& title, const QString& text, const QString& defaultButton,
             const QString& alternateButton, bool critical) override {
        shown.append({title, text, {defaultButton, alternateButton}, critical});
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void inform(const QString& title, const QString& text, bool critical) override {
        shown.append({title, text, {QStringLiteral("OK")}, critical});
    }
    std::optional<QString> chooseFile(const QString& startFolder,
                                      const QStringList& suffixes) override {
        chooserFolders.append(startFolder);
        chooserSuffixes.append(suffixes);
        return next();
    }
    std::optional<QString> chooseFolder() override { return next(); }

private:
    std::optional<QString> next() {
        // The text is taken out of the queue's optional, never the optional copied:
        // GCC's optimiser takes a copied std::optional<QString> for uninitialised.
        if (chosen.empty()) return std::nullopt;
        const bool answered = chosen.front().has_value();
        QString path = answered ? *chosen.front() : QString();
        chosen.pop_front();
        if (!answered) return std::nullopt;
        return path;
    }
};

/// A pane's context over `settings`, recording what it opens and logs.
struct PaneContextRecorder {
    FakePrefsDialogs dialogs;
    QList<QUrl> opened;
    QStringList logged;
    bool openSucceeds = true;

    qnd::prefs::PaneContext context(qnd::Defaults& settings) {
        return {settings, dialogs,
                [this](const QUrl& url) {
                    opened.append(url);
                    return openSucceeds;
                },
                [this](const QString& line) { logged.append(line); }};
    }
};

}  // namespace qnd::test
