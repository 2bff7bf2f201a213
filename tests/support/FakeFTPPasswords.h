#pragma once
// The Secret Service's upload passwords as a test gives them, by request kind (1 and
// 2 the page accounts, 3 the weather service's, which is also its web cam account's);
// a kind without one answers "no such item", and a test may give any other answer
// (no Secret Service, a refusal).
//
// Thread-safety: every member may be called from any thread.

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include "publish/ftp/FTPAccounts.h"

namespace qnd::test {

class FakeFTPPasswords final : public qnd::publish::FTPPasswordSource {
public:
    qnd::SecretResult read(int kind) override {
        QMutexLocker lock(&mutex_);
        return results_.value(
            kind,
            qnd::SecretResult{
                false, qnd::SecretResult::Status::NotFound, {}, QStringLiteral("no such item")});
    }
    void set(int kind, const QString& password) {
        setResult(kind, {true, qnd::SecretResult::Status::Ok, password, {}});
    }
    void setResult(int kind, const qnd::SecretResult& result) {
        QMutexLocker lock(&mutex_);
        results_[kind] = result;
    }

private:
    QMutex mutex_;
    QMap<int, qnd::SecretResult> results_;
};

}  // namespace qnd::test
