// getCC on a worker thread, as the station driver thread asks, while the main thread
// edits the rules the way the settings window does: reorders, deletes, cancels (reads
// the file again), restores the defaults and switches the override. Run in the thread
// sanitizer build, this shows the shared state is guarded; in every build, that each
// answer is one a whole list could give.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <QTableView>
#include <QThread>
#include <atomic>

#include "plugins/nowcaster/NowcasterRule.h"
#include "plugins/nowcaster/nowcaster_fixture.h"
#include "plugins/nowcaster/window/CCSetupWindow.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

using NowcasterThreads = NowcasterFixture;

TEST_F(NowcasterThreads, GetCCOnAnotherThreadBesideEditsOnTheMainThread) {
    CCSetupWindow* window = nullptr;
    Nowcaster& n = start([&window](Nowcaster& plugIn) -> std::unique_ptr<NowcasterWindow> {
        auto w = std::make_unique<CCSetupWindow>(plugIn);
        w->setConfirm([](const QString&, const QString&) { return true; });
        window = w.get();
        return w;
    });
    n.selectedFromMenu();
    ASSERT_NE(window, nullptr);
    host.setValue(kRain, 3.0f);          // "Rain" wins under the defaults...
    host.setValue(kCloudBase, 4600.0f);  // ...and "Clear" once the rain rules are gone

    const QSet<QString> possible = {QStringLiteral("Rain"),           QStringLiteral("Clear"),
                                    QStringLiteral("Snow"),           QStringLiteral("Light Rain"),
                                    QStringLiteral("Heavy Rain"),     QStringLiteral("N/A"),
                                    QStringLiteral("Torrential Rain")};
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::atomic<int> strange{0};
    QThread* station = QThread::create([&] {
        while (!stop.load()) {
            if (!possible.contains(n.getCC())) strange.fetch_add(1);
            answers.fetch_add(1);
        }
    });
    station->start();

    state().setOverrideString(QStringLiteral("Snow"));
    for (int round = 0; round < 200; ++round) {
        NowcasterRules rules = state().getCurrentRules();
        state().setRules(NowcasterRuleLogic::moveRule(rules, 0, static_cast<int>(rules.size())));
        window->ruleBrowser()->selectRow(0);
        window->deleteRule();
        window->factoryDefaults();
        state().setManualOverride(round % 2 == 0, clock.now() + 60.0);
        if (round % 10 == 0) window->handle_Cancel();
        QCoreApplication::processEvents();
    }
    // Enough answers came meanwhile for the two to have met.
    EXPECT_TRUE(waitUntil([&] { return answers.load() > 1000; }, 30000));
    stop.store(true);
    station->wait();
    delete station;
    EXPECT_EQ(strange.load(), 0);
    // The queued window refreshes run here, on the main thread.
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace qnd::test
