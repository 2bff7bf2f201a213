#pragma once
// Lines a component hands to a log or console callback, kept for the test to count.
//
// Thread-safety: add() and count() may be called from any thread.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

namespace qnd::test {

class RecordedLines {
public:
    void add(const QString& line) {
        QMutexLocker lock(&mutex_);
        lines_.append(line);
    }
    /// How many times exactly `line` was added.
    int count(const QString& line) const {
        QMutexLocker lock(&mutex_);
        return static_cast<int>(lines_.count(line));
    }

private:
    mutable QMutex mutex_;
    QStringList lines_;  // guarded by mutex_
};

}  // namespace qnd::test
