/*
 * Changes process-wide state for a test and puts it back: the time zone, setting, translator and
 * message handler guards act in their constructors and undo it in their destructors, so a test
 * holds them as scoped objects. The strict clock passes timers on to a manual clock and wraps each
 * handle it returns. The sink keeps its text and call counts in plain fields, and every changing
 * call first checks which thread it is on.
 */
#include "core/clocklog_fixture.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <cmath>
#include <cstdlib>

#include "platform/DateFormat.h"
#include "platform/Defaults.h"

namespace clocklog_test {

double secondsAt(const char* zone, int year, int month, int day, int hour, int minute,
                 double second) {
    // QTime takes whole seconds, so the fraction is added after the conversion: 12.25 gives 12
    // here and 0.25 in the sum.
    const double whole = std::floor(second);
    const QDateTime dt(QDate(year, month, day), QTime(hour, minute, static_cast<int>(whole)),
                       QTimeZone(QByteArray(zone)));
    return static_cast<double>(dt.toSecsSinceEpoch()) + (second - whole);
}

// ---- StrictManualClock ----

namespace {
// Dropping the last handle to this wrapper cancels the inner timer, even if the manual clock still
// holds a handle of its own.
class DropCancelsTimer final : public qnd::Timer {
public:
    explicit DropCancelsTimer(std::shared_ptr<qnd::Timer> inner) : inner_(std::move(inner)) {}
    ~DropCancelsTimer() override { inner_->cancel(); }
    void cancel() override { inner_->cancel(); }
    bool isValid() const override { return inner_->isValid(); }

private:
    std::shared_ptr<qnd::Timer> inner_;
};
}  // namespace

std::shared_ptr<qnd::Timer> StrictManualClock::startTimer(double delay_s, double interval_s,
                                                          std::function<void()> action) {
    return std::make_shared<DropCancelsTimer>(
        manual_.startTimer(delay_s, interval_s, std::move(action)));
}

// ---- MemorySink ----

void MemorySink::noteThread() {
    // Nothing here clears the flag, so one call from a wrong thread stays visible. Needs a living
    // QCoreApplication.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        touchedOffMainThread = true;
    }
}
void MemorySink::append(const QString& t) {
    noteThread();
    appends.append(t);
    text += t;
}
void MemorySink::removeFront(qsizetype n) {
    noteThread();
    text.remove(0, n);
}
void MemorySink::scrollToEnd() {
    noteThread();
    ++scrollCalls;
}
void MemorySink::redrawNow() {
    noteThread();
    ++redrawNowCalls;
}
void MemorySink::markDirty() {
    noteThread();
    ++markDirtyCalls;
}

// ---- ConsoleCapture ----

namespace {
QMutex captureMutex;
QStringList captured;
QtMessageHandler previousHandler = nullptr;

void captureHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker lock(&captureMutex);
    captured.append(message);
}
}  // namespace

ConsoleCapture::ConsoleCapture() {
    {
        QMutexLocker lock(&captureMutex);
        captured.clear();
    }
    // The list and the previous handler are shared by the file, so captures must not overlap. The
    // list is cleared first, so no line of this capture is lost.
    previousHandler = qInstallMessageHandler(captureHandler);
}
ConsoleCapture::~ConsoleCapture() {
    qInstallMessageHandler(previousHandler);
}
QStringList ConsoleCapture::lines() const {
    QMutexLocker lock(&captureMutex);
    return captured;
}

// ---- ScopedTimeZone ----

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    // Copied because setenv may overwrite the text getenv points to. With TZ unset, saved_ stays
    // empty and the destructor unsets it again.
    if (const char* old = std::getenv("TZ")) saved_ = QByteArray(old);
    setenv("TZ", zone, 1);
    qnd::reloadLocalTimeZone();
}
ScopedTimeZone::~ScopedTimeZone() {
    if (saved_) {
        setenv("TZ", saved_->constData(), 1);
    } else {
        unsetenv("TZ");
    }
    qnd::reloadLocalTimeZone();
}

// ---- ScopedSetting ----

ScopedSetting::ScopedSetting(const QString& key, const QVariant& value)
    : key_(key), had_(qnd::Defaults::standard().hasStoredValue(key)) {
    if (had_) saved_ = qnd::Defaults::standard().objectForKey(key);
    if (value.isValid()) {
        qnd::Defaults::standard().setObject(key, value);
    } else {
        qnd::Defaults::standard().removeObject(key);
    }
}
ScopedSetting::~ScopedSetting() {
    if (had_) {
        qnd::Defaults::standard().setObject(key_, saved_);
    } else {
        qnd::Defaults::standard().removeObject(key_);
    }
}

// ---- LocaleTable ----

LocaleTable::LocaleTable(QString localeId) : localeId_(std::move(localeId)) {
    QCoreApplication::installTranslator(this);
}
LocaleTable::~LocaleTable() {
    QCoreApplication::removeTranslator(this);
}
QString LocaleTable::translate(const char* context, const char* sourceText, const char*,
                               int) const {
    // Compared by content, not by pointer. The null string for other texts lets Qt go on to its
    // other translators.
    if (QByteArray(context) == "QND" && QByteArray(sourceText) == "ISO_639-1Language_code") {
        return localeId_;
    }
    return {};
}

}  // namespace clocklog_test
