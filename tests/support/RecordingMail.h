#pragma once
// The mail service in tests: keeps every mail it is asked to send and answers
// `succeed`. As the real service, an empty address answers false and sends nothing.
// Thread-safe: drivers and the watchdog mail from their own threads.

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <atomic>

#include "alerts/MailService.h"

namespace qnd::test {

class RecordingMail final : public MailService {
public:
    struct Mail {
        QString subject, content, address;
    };
    std::atomic<bool> succeed{true};

    bool sendEmail(const QString& subject, const QString& content,
                   const QString& address) override {
        if (address.isEmpty()) return false;
        QMutexLocker lock(&mutex_);
        sent_.append({subject, content, address});
        return succeed.load();
    }
    QList<Mail> sent() const {
        QMutexLocker lock(&mutex_);
        return sent_;
    }
    QStringList subjects() const {
        QStringList out;
        for (const Mail& m : sent()) out.append(m.subject);
        return out;
    }

private:
    mutable QMutex mutex_;
    QList<Mail> sent_;
};

}  // namespace qnd::test
