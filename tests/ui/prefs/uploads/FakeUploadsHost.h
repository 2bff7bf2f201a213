#pragma once
// The upload panes' host in tests: records the threads' run-state requests and the
// CWOP sheet requests, and tells the time the test sets.

#include <QList>
#include <atomic>

#include "ui/prefs/uploads/UploadsPaneHost.h"

namespace qnd::test {

class FakeUploadsHost final : public qnd::prefs::UploadsPaneHost {
public:
    QList<int> wundergroundRunStates;
    QList<int> cwopRunStates;
    QList<int> customCGIRunStates;
    int cwopDetailsShown = 0;
    double now_s = 1700000000.0;

    void SetWundregroundRunState(int state) override { wundergroundRunStates.append(state); }
    void SetCWOPRunState(int state) override { cwopRunStates.append(state); }
    void SetCustomCGIRunState(int state) override { customCGIRunStates.append(state); }
    void showCWOPDetails() override { ++cwopDetailsShown; }
    double now() const override { return now_s; }
};

}  // namespace qnd::test
