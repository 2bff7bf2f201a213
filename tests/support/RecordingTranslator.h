#pragma once
// Records every text the code under test looks up in the string tables, so that a
// test can check that what users see is words and never a lookup key: with no
// translation loaded, a key shows as it stands ("RainColErr").
//
// Thread-safety: lookups may come from any thread; the list is guarded.

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace qnd::test {

/// Installed for its lifetime; translates nothing, so every text shows as looked up.
class RecordingTranslator final : public QTranslator {
public:
    RecordingTranslator() { QCoreApplication::installTranslator(this); }
    ~RecordingTranslator() override { QCoreApplication::removeTranslator(this); }
    RecordingTranslator(const RecordingTranslator&) = delete;
    RecordingTranslator& operator=(const RecordingTranslator&) = delete;

    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char* = nullptr,
                      int = -1) const override {
        const QString text = QString::fromUtf8(source);
        // Qt asks this one itself whenever a table is installed.
        if (text == QLatin1String("QT_LAYOUT_DIRECTION")) return {};
        QMutexLocker lock(&mutex_);
        looked_up_.append(text);
        return {};
    }

    QStringList lookedUp() const {
        QMutexLocker lock(&mutex_);
        return looked_up_;
    }

private:
    mutable QMutex mutex_;
    mutable QStringList looked_up_;  // guarded by mutex_
};

/// True for a text shaped like a lookup key rather than words: one run of letters
/// and digits joined by a capital inside it or an underscore ("RainColErr",
/// "rain_col_err"). Words, a word with its stop or colon, and "N/A" are not.
inline bool looksLikeKey(const QString& text) {
    static const QRegularExpression key(
        QStringLiteral("^[A-Za-z][A-Za-z0-9]*([a-z0-9][A-Z]|_)[A-Za-z0-9_]*$"));
    return key.match(text).hasMatch();
}

}  // namespace qnd::test
