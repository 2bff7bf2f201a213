#include "core/controller/UpdateCheckSchedule.h"

#include "alerts/MailService.h"
#include "platform/Clock.h"
#include "platform/WorkerThread.h"

class UpdateCheckSchedule::NoWindow final : public qnd::publish::update::UpdateNotice {
public:
    void showUpdate(const QString&) override {}
};

class UpdateCheckSchedule::NoMail final : public MailService {
public:
    bool sendEmail(const QString&, const QString&, const QString&) override { return false; }
};

UpdateCheckSchedule::UpdateCheckSchedule(qnd::Clock& clock, qnd::Defaults& settings,
                                         std::unique_ptr<qnd::publish::update::UpdateNotice> notice,
                                         MailService* mail, LineSink log, LineSink console)
    : clock_(clock), notice_(notice ? std::move(notice) : std::make_unique<NoWindow>()) {
    if (!mail) {
        noMail_ = std::make_unique<NoMail>();
        mail = noMail_.get();
    }
    check_ = std::make_unique<qnd::publish::update::UpdateCheck>(
        settings, *notice_, *mail, std::move(log), std::move(console));
}

UpdateCheckSchedule::~UpdateCheckSchedule() {
    if (timer_) timer_->cancel();
    // The thread goes first: a check under way still uses the check and the notice.
    thread_.reset();
}

void UpdateCheckSchedule::start() {
    if (thread_) return;
    thread_ = std::make_unique<qnd::WorkerThread>(QStringLiteral("Update check"));
    if (!thread_->start()) return;
    qnd::WorkerThread* thread = thread_.get();
    qnd::publish::update::UpdateCheck* check = check_.get();
    timer_ = clock_.startTimer(kFirstCheck_s, kCheckInterval_s, [thread, check] {
        thread->post([check] { static_cast<void>(check->checkForUpdate()); });
    });
}
