#pragma once
// The FTP accounts' passwords in tests: given by kind, without a keyring; a kind
// without one answers "no such item", and any answer of the Secret Service's
// (no service, refused ...) can be set for a kind.
//
// Thread-safety: guarded, so a queue's thread and the test may use it at once.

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
