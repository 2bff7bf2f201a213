#pragma once
// A publishing worker's host that keeps what the worker hands the program: log
// lines, console traces, status reports, the FTP failure flag's writes and the
// mails, with the mail service's answer chosen by the test.
//
// Thread-safety: every member may be called from any thread (workers call it on
// their own thread while the test reads it on its own).

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include "publish/ftp/FTPThread.h"

namespace qnd::test {

class RecordingPublishHost final : public qnd::publish::FTPHost {
public:
    struct Mail {
        QString subject;
        QString content;
        QString address;
    };

    void do_log_entry(const QString& line) override {
        QMutexLocker lock(&mutex_);
        lines_ << line;
    }
    void consoleTrace(const QString& line) override {
        QMutexLocker lock(&mutex_);
        traces_ << line;
    }
    void reportStatus(const qnd::publish::WorkerStatusReport& report) override {
        QMutexLocker lock(&mutex_);
        reports_ << report;
    }
    void setFTPFail(bool failed) override {
        QMutexLocker lock(&mutex_);
        failFlags_ << failed;
    }
    bool sendEmail(const QString& subject, const QString& content,
                   const QString& address) override {
        QMutexLocker lock(&mutex_);
        mails_.append({subject, content, address});
        return mailSucceeds_;
    }

    void setMailSucceeds(bool succeeds) {
        QMutexLocker lock(&mutex_);
        mailSucceeds_ = succeeds;
    }
    QStringList lines() const {
        QMutexLocker lock(&mutex_);
        return ownCopy(lines_);
    }
    /// The lines since the last call.
    QStringList takeLines() {
        QMutexLocker lock(&mutex_);
        const QStringList out = lines_.mid(seen_);
        seen_ = lines_.size();
        return out;
    }
    QStringList traces() const {
        QMutexLocker lock(&mutex_);
        return ownCopy(traces_);
    }
    QList<qnd::publish::WorkerStatusReport> reports() const {
        QMutexLocker lock(&mutex_);
        return ownCopy(reports_);
    }
    QList<bool> failFlags() const {
        QMutexLocker lock(&mutex_);
        return failFlags_;
    }
    QList<Mail> mails() const {
        QMutexLocker lock(&mutex_);
        return mails_;
    }

private:
    /// A list of its own, made under the lock: a shared one would be copied out on
    /// the test's thread while the worker appends to the original.
    template <typename List>
    static List ownCopy(const List& list) {
        List copy = list;
        copy.detach();
        return copy;
    }

    mutable QMutex mutex_;
    QStringList lines_;
    qsizetype seen_ = 0;
    QStringList traces_;
    QList<qnd::publish::WorkerStatusReport> reports_;
    QList<bool> failFlags_;
    QList<Mail> mails_;
    bool mailSucceeds_ = true;
};

}  // namespace qnd::test
