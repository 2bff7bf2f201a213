#pragma once
// The alerts' mail service in tests: records every call, in order, and answers
// `succeed`. As the real service, Email1/Email2 of the settings decide which
// addresses are valid, and an empty address is never sent to.
//
// Thread-safety: guarded; the alert cycle's thread and the test may use it at once.

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <atomic>

#include "alerts/AlertMail.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace qnd::test {

class RecordingAlertMail final : public AlertMail {
public:
    struct Call {
        QString kind;  ///< "ice warning", "ice alert", "rain", "clear sky", "custom",
                       ///< "custom clear", "mail"
        QString address;
        int location = -1;
        QString text;  ///< the custom text or the mail body
        QString name;  ///< the rule name or the mail subject
        bool test = false;
    };
    std::atomic<bool> succeed{true};

    QList<Call> calls() const {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    QStringList kinds() const {
        QStringList out;
        for (const Call& c : calls()) out.append(c.kind + QLatin1Char(' ') + c.address);
        return out;
    }
    void clear() {
        QMutexLocker lock(&mutex_);
        calls_.clear();
    }

    bool is_email_address_valid(int which) override {
        const Defaults& settings = Defaults::standard();
        if (which == 1) return !settings.get(setting::Email1).isEmpty();
        if (which == 2) return !settings.get(setting::Email2).isEmpty();
        return false;
    }
    bool ice_email_warning(const QString& address, int location) override {
        return record({QStringLiteral("ice warning"), address, location, {}, {}, false});
    }
    bool ice_email_alert(const QString& address, int location) override {
        return record({QStringLiteral("ice alert"), address, location, {}, {}, false});
    }
    bool rain_email_alert(const QString& address, int location) override {
        return record({QStringLiteral("rain"), address, location, {}, {}, false});
    }
    bool clear_sky_email_alert(const QString& address, int location) override {
        return record({QStringLiteral("clear sky"), address, location, {}, {}, false});
    }
    void mailCustomAlerts(int location, const QString& text, const QString& alertName,
                          bool test) override {
        const Defaults& settings = Defaults::standard();
        for (const QString& a : {settings.get(setting::Email1), settings.get(setting::Email2)})
            if (!a.isEmpty())
                record({QStringLiteral("custom"), a, location, text, alertName, test});
    }
    void mailCustomAlertsClear(int location, const QString& text, const QString& alertName,
                               bool test) override {
        const Defaults& settings = Defaults::standard();
        for (const QString& a : {settings.get(setting::Email1), settings.get(setting::Email2)})
            if (!a.isEmpty())
                record({QStringLiteral("custom clear"), a, location, text, alertName, test});
    }
    bool sendEmail(const QString& subject, const QString& content,
                   const QString& address) override {
        return record({QStringLiteral("mail"), address, -1, content, subject, false});
    }

private:
    bool record(Call call) {
        if (call.address.isEmpty()) return false;
        QMutexLocker lock(&mutex_);
        calls_.append(std::move(call));
        return succeed.load();
    }

    mutable QMutex mutex_;
    QList<Call> calls_;
};

}  // namespace qnd::test
