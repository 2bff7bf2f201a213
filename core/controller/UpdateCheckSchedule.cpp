#include "core/controller/UpdateCheckSchedule.h"

#include "alerts/MailService.h"

class UpdateCheckSchedule::NoWindow final : public qnd::publish::update::UpdateNotice {
public:
    void showUpdate(const QString&) override {}
};

class UpdateCheckSchedule::NoMail final : public MailService {
public:
    bool sendEmail(const QString&, const QString&, const QString&) override { return false; }
};

UpdateCheckSchedule::UpdateCheckSchedule(qnd::Defaults& settings,
                                         std::unique_ptr<qnd::publish::update::UpdateNotice> notice,
                                         MailService* mail, LineSink log, LineSink console)
    : notice_(notice ? std::move(notice) : std::make_unique<NoWindow>()) {
    if (!mail) {
        noMail_ = std::make_unique<NoMail>();
        mail = noMail_.get();
    }
    // UpdateCheck is handed the notice and mail as references. check_ is declared after their
    // owners and so destroyed before them; keep that member order.
    check_ = std::make_unique<qnd::publish::update::UpdateCheck>(
        settings, *notice_, *mail, std::move(log), std::move(console));
}

// Defined here because the unique_ptr members need the full MailService type, which the header
// only forward-declares.
UpdateCheckSchedule::~UpdateCheckSchedule() = default;

void UpdateCheckSchedule::checkForUpdate() {
    static_cast<void>(check_->checkForUpdate());
}
