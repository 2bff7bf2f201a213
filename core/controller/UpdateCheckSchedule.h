#pragma once
// When the program asks its maker's site whether a newer release exists: about 8 s
// after start-up, then every 42000 s (14000 passes of 3 s), each check on a worker
// thread of its own, since a check may hold its thread for the whole feed read and
// the administrator's mail. Checks never overlap: one that comes due while the last
// still runs waits behind it.
//
// Thread-safety: made, started and destroyed on the main thread. Destroying it stops
// the timer first; a check under way is given the worker's stop limit to end.

#include <QString>
#include <functional>
#include <memory>

#include "publish/update/UpdateCheck.h"

class MailService;

namespace qnd {
class Clock;
class Defaults;
class Timer;
class WorkerThread;
}  // namespace qnd

class UpdateCheckSchedule {
public:
    using LineSink = qnd::publish::update::UpdateCheck::LineSink;

    static constexpr double kFirstCheck_s = 8.0;
    static constexpr double kCheckInterval_s = 14000 * 3.0;

    /// `notice` shows the update window (null: no window, the log still tells);
    /// `mail` sends the administrator's notice (null: no mail service, a failure).
    UpdateCheckSchedule(qnd::Clock& clock, qnd::Defaults& settings,
                        std::unique_ptr<qnd::publish::update::UpdateNotice> notice,
                        MailService* mail, LineSink log, LineSink console);
    ~UpdateCheckSchedule();
    UpdateCheckSchedule(const UpdateCheckSchedule&) = delete;
    UpdateCheckSchedule& operator=(const UpdateCheckSchedule&) = delete;

    /// Starts the worker and the timer, once.
    void start();

private:
    class NoWindow;
    class NoMail;

    qnd::Clock& clock_;
    std::unique_ptr<qnd::publish::update::UpdateNotice> notice_;
    std::unique_ptr<MailService> noMail_;
    std::unique_ptr<qnd::publish::update::UpdateCheck> check_;
    std::unique_ptr<qnd::WorkerThread> thread_;
    std::shared_ptr<qnd::Timer> timer_;
};
