#pragma once
// The program's update check as the remote web cam fetcher carries it: the fetcher
// runs one check on its own thread at its first pass, about 8 s after start-up,
// and then every 14000 passes (about every 42000 s), so a check may hold that
// thread for the whole feed read and the administrator's mail without touching the
// main thread. Checks never overlap: the fetcher's passes follow one another.
//
// Thread-safety: made and destroyed on the main thread; checkForUpdate() runs on
// the fetcher's thread, which stops before this object goes.

#include <QString>
#include <functional>
#include <memory>

#include "publish/update/UpdateCheck.h"

class MailService;

namespace qnd {
class Defaults;
}  // namespace qnd

class UpdateCheckSchedule {
public:
    using LineSink = qnd::publish::update::UpdateCheck::LineSink;

    /// `notice` shows the update window (null: no window, the log still tells);
    /// `mail` sends the administrator's notice (null: no mail service, a failure).
    UpdateCheckSchedule(qnd::Defaults& settings,
                        std::unique_ptr<qnd::publish::update::UpdateNotice> notice,
                        MailService* mail, LineSink log, LineSink console);
    ~UpdateCheckSchedule();
    UpdateCheckSchedule(const UpdateCheckSchedule&) = delete;
    UpdateCheckSchedule& operator=(const UpdateCheckSchedule&) = delete;

    /// One check, on the calling thread.
    void checkForUpdate();

private:
    class NoWindow;
    class NoMail;

    std::unique_ptr<qnd::publish::update::UpdateNotice> notice_;
    std::unique_ptr<MailService> noMail_;
    std::unique_ptr<qnd::publish::update::UpdateCheck> check_;
};
