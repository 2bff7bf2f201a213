#pragma once
// Qt's global thread pool limited to a number of threads for the life of the
// object, as on a machine with that many CPUs, and given back its own limit after.

#include <QThreadPool>

namespace qnd::test {

class GlobalPoolLimit {
public:
    explicit GlobalPoolLimit(int threads)
        : saved_(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    }
    ~GlobalPoolLimit() { QThreadPool::globalInstance()->setMaxThreadCount(saved_); }
    GlobalPoolLimit(const GlobalPoolLimit&) = delete;
    GlobalPoolLimit& operator=(const GlobalPoolLimit&) = delete;

private:
    const int saved_;
};

}  // namespace qnd::test
