#pragma once
// Stand-ins and helpers shared by the clock and log tests: an in-memory log sink, a
// captured console trace, a pinned time zone and settings restored after a test.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTranslator>
#include <QVariant>
#include <optional>
#include <ostream>
#include <string>

#include "core/log/LogInterfaces.h"
#include "platform/Clock.h"

namespace clocklog_test {

/// Names parameterised cases after their name field.
struct CaseName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& p) const {
        return p.param.name;
    }
};

/// Seconds since 1970 of a wall-clock time in a named zone ("UTC" too).
double secondsAt(const char* zone, int year, int month, int day, int hour, int minute,
                 double second);

/// A manual clock whose timers end when their last handle is dropped, as the
/// system clock's do (a plain ManualClock keeps them armed), so that a timer its
/// owner forgot to keep is seen to stop.
class StrictManualClock : public qnd::Clock {
public:
    explicit StrictManualClock(double start_s) : manual_(start_s) {}
    double now() const override { return manual_.now(); }
    std::shared_ptr<qnd::Timer> startTimer(double delay_s, double interval_s,
                                           std::function<void()> action) override;
    void setNow(double t_s) { manual_.setNow(t_s); }
    void advance(double seconds) { manual_.advance(seconds); }
    void advanceTo(double t_s) { manual_.advanceTo(t_s); }
    int pendingTimers() const { return manual_.pendingTimers(); }

private:
    qnd::ManualClock manual_;
};

/// The log view as a plain string, recording which thread touched it.
class MemorySink : public LogSink {
public:
    QString text;
    QStringList appends;
    int redrawNowCalls = 0;
    int markDirtyCalls = 0;
    int scrollCalls = 0;
    bool touchedOffMainThread = false;

    void append(const QString& t) override;
    qsizetype length() const override { return text.size(); }
    void removeFront(qsizetype n) override;
    void scrollToEnd() override;
    void redrawNow() override;
    void markDirty() override;

private:
    void noteThread();
};

/// Everything written to the console trace while it lives.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    QStringList lines() const;
};

/// TZ set for the length of a test, restored after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();

private:
    std::optional<QByteArray> saved_;
};

/// A stored setting of the shared defaults (none: an invalid value), put back as
/// it was afterwards.
class ScopedSetting {
public:
    ScopedSetting(const QString& key, const QVariant& value);
    /// A text, or no stored value when null.
    ScopedSetting(const QString& key, const char* text)
        : ScopedSetting(key, text ? QVariant(QString::fromUtf8(text)) : QVariant()) {}
    ~ScopedSetting();

private:
    QString key_;
    QVariant saved_;
    bool had_;
};

/// A string table that knows one text: the locale of the log stamps.
class LocaleTable : public QTranslator {
public:
    explicit LocaleTable(QString localeId);
    ~LocaleTable() override;
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }

private:
    QString localeId_;
};

}  // namespace clocklog_test
