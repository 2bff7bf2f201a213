#pragma once
// The data server's host as the program answers it in the client benchmarks: log lines
// to stderr, wind run from the station's store.
//
// Thread-safety: as QNDDataManager's getWindRunData (the server calls it on its thread).

#include <QString>
#include <cstdio>

#include "publish/dataserver/DataServerHost.h"
#include "store/QNDDataManager.h"

namespace bench {

class BenchServerHost final : public qnd::publish::dataserver::DataServerHost {
public:
    explicit BenchServerHost(QNDDataManager& dm) : dm_(dm) {}
    void do_log_entry(const QString& line) override {
        std::fprintf(stderr, "server: %s\n", qPrintable(line));
    }
    void consoleTrace(const QString&) override {}
    void getWindRunData(WindRunData& data, int oldest, int newest) override {
        dm_.getWindRunData(data, oldest, newest);
    }

private:
    QNDDataManager& dm_;
};

}  // namespace bench
