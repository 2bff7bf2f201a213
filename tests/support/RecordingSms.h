#pragma once
// The SMS service in tests: keeps every text it is asked to send.
// Thread-safety: guarded.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include "alerts/SmsSender.h"

namespace qnd::test {

class RecordingSms final : public SmsSender {
public:
    void sendSMS(const QString& text) override {
        QMutexLocker lock(&mutex_);
        sent_.append(text);
    }
    QStringList sent() const {
        QMutexLocker lock(&mutex_);
        return sent_;
    }
    void clear() {
        QMutexLocker lock(&mutex_);
        sent_.clear();
    }

private:
    mutable QMutex mutex_;
    QStringList sent_;
};

}  // namespace qnd::test
