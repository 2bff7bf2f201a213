/*
 * Implements the client's panel and window interfaces without drawing anything. An override
 * appends an entry to its object's `calls`, and those that take data also put it in public fields,
 * so a test can check both the order of calls and the latest values. Panel and window keep
 * separate lists, so the order between the two is not recorded. Nothing here resets a field: a
 * test that goes on using an object compares with earlier counts or clears them itself.
 */
#pragma once
// The remote client's gauge panel and gauges window in tests: they keep what the
// controller asked of them, in order, so a test reads back what the user would see.
//
// Thread-safety: main thread only, as the real ones.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "client/ClientPanel.h"
#include "client/ClientWindow.h"

namespace qnd::test {

class RecordingClientPanel final : public client::ClientPanel {
public:
    void setResetRequest(std::function<void()> request) override {
        resetRequest = std::move(request);
        calls.append(QStringLiteral("setResetRequest"));
    }
    void updateData(const client::ClientWeather& weather,
                    const client::WindRunData& windRun) override {
        lastWeather = weather;
        lastWindRun = windRun;
        ++updates;
        calls.append(QStringLiteral("updateData"));
    }
    void setMinMax(const client::ClientMinMax& minMax) override {
        lastMinMax = minMax;
        ++minMaxSeeds;
        calls.append(QStringLiteral("setMinMax"));
    }
    void setLostConnection() override {
        lostConnection = true;
        ++lostShown;
        calls.append(QStringLiteral("setLostConnection"));
    }
    void clearLostConnection() override {
        lostConnection = false;
        ++lostCleared;
        calls.append(QStringLiteral("clearLostConnection"));
    }
    // The flag becomes part of the entry, so `calls` alone shows the sequence of states, not just
    // that the method ran.
    void setRepliesUnreadable(bool unreadable) override {
        repliesUnreadable = unreadable;
        calls.append(unreadable ? QStringLiteral("setRepliesUnreadable:YES")
                                : QStringLiteral("setRepliesUnreadable:NO"));
    }
    void force_redraw() override { calls.append(QStringLiteral("force_redraw")); }
    void redraw() override { calls.append(QStringLiteral("redraw")); }
    void setShowSolar(bool show) override {
        showSolar = show;
        calls.append(show ? QStringLiteral("setShowSolar:YES") : QStringLiteral("setShowSolar:NO"));
    }

    // Kept but not run here; a test invokes it to act as the user. It is empty until
    // setResetRequest(), and calling an empty std::function throws.
    std::function<void()> resetRequest;
    std::optional<client::ClientWeather> lastWeather;
    std::optional<client::WindRunData> lastWindRun;
    std::optional<client::ClientMinMax> lastMinMax;
    int updates = 0;
    int minMaxSeeds = 0;
    int lostShown = 0;
    int lostCleared = 0;
    // Follows the latest call, while lostShown and lostCleared count repeats too: two
    // setLostConnection() calls in a row leave lostShown at 2.
    bool lostConnection = false;
    bool repliesUnreadable = false;
    bool showSolar = false;
    QStringList calls;
};

class RecordingClientWindow final : public client::ClientWindow {
public:
    // Widths add up: widenBy(30) and then widenBy(-10) leave `width` at 20.
    void widenBy(int points) override {
        width += points;
        calls.append(QStringLiteral("widenBy:%1").arg(points));
    }
    void bringToFront() override { calls.append(QStringLiteral("bringToFront")); }

    int width = 0;  ///< relative to the window's first width
    QStringList calls;
};

}  // namespace qnd::test
