/*
 * Gives the controller window objects that draw nothing and write what is asked of them into the
 * factory's public `seen` record. Each make method passes ownership of a new object to its caller.
 * Apart from the gauge panel, these objects hold a reference to `seen` or to one of its fields, so
 * results stay readable after the windows are gone, and the factory must outlive them.
 */
#include "core/headless_windows_fixture.h"

namespace controller_test {

namespace {

// Works directly on the string the test reads, so text trimmed through removeFront disappears from
// the test's view as well.
class TextLog final : public LogWindowView {
public:
    explicit TextLog(QString& text) : text_(text) {}
    void bringForward() override {}
    void append(const QString& text) override { text_.append(text); }
    qsizetype length() const override { return text_.size(); }
    void removeFront(qsizetype n) override { text_.remove(0, n); }
    void scrollToEnd() override {}
    void redrawNow() override {}
    void markDirty() override {}

private:
    QString& text_;
};

// Records only the latest state: after close() a test cannot tell from this flag that the window
// was ever up.
class Boot final : public BootWindowView {
public:
    explicit Boot(bool& shown) : shown_(shown) {}
    void bringForward() override { shown_ = true; }
    void setProgressRange(double) override {}
    void advanceProgress(double) override {}
    void showText(const QString&) override {}
    void close() override { shown_ = false; }

private:
    bool& shown_;
};

class Panel final : public GaugePanelView {
public:
    void updateData(const WeatherReading&) override {}
    void registerHost(GaugePanelHost*) override {}
    void setMinMax(const MinMaxStruct&) override {}
    void setShowSolar(bool) override {}
    void forceRedraw() override {}
};

class Main final : public MainWindowView {
public:
    explicit Main(HeadlessWindows::Seen& seen) : seen_(seen) {}
    void show() override { seen_.mainShown = true; }
    void hide() override { seen_.mainShown = false; }
    void raise() override {}
    void activate() override {}
    void setStatusText(const QString& text) override { seen_.statusText = text; }
    void setGaugesResetMinMax(bool) override {}
    void fitToPanel() override {}
    // Only the main window counts here; an open stats or setup window does not change the answer.
    bool anyMenuWindowShown() const override { return seen_.mainShown; }

private:
    HeadlessWindows::Seen& seen_;
};

// The counters in Seen add up over every stats window made, while shown_ belongs to one object, so
// a new window starts hidden. show() marks it shown without counting as brought forward.
class Stats final : public StatsWindowView {
public:
    explicit Stats(HeadlessWindows::Seen& seen) : seen_(seen) {}
    void bringForward() override {
        ++seen_.statsBroughtForward;
        shown_ = true;
    }
    void show() override { shown_ = true; }
    void raise() override {}
    bool isShown() const override { return shown_; }
    void doStats() override { ++seen_.statsRecomputed; }
    void displayStatsString(const QString&) override {}

private:
    HeadlessWindows::Seen& seen_;
    bool shown_ = false;
};

class SetUp final : public CommsSetupView {
public:
    explicit SetUp(int& opened) : opened_(opened) {}
    void showSetUp() override { ++opened_; }

private:
    int& opened_;
};

}  // namespace

std::unique_ptr<LogWindowView> HeadlessWindows::makeLogWindow() {
    return std::make_unique<TextLog>(seen.logText);
}

std::unique_ptr<BootWindowView> HeadlessWindows::makeBootWindow() {
    return std::make_unique<Boot>(seen.bootShown);
}

std::unique_ptr<GaugePanelView> HeadlessWindows::makeGaugePanel(bool) {
    return std::make_unique<Panel>();
}

std::unique_ptr<MainWindowView> HeadlessWindows::makeMainWindow(GaugePanelView&, LogWindowView*,
                                                                MainWindowCommands) {
    return std::make_unique<Main>(seen);
}

// Both callbacks are dropped, so opening the setup window here never confirms or quits anything by
// itself.
std::unique_ptr<CommsSetupView> HeadlessWindows::makeCommsSetupWindow(StationPlugInManager&,
                                                                      std::function<void()>,
                                                                      std::function<void()>) {
    return std::make_unique<SetUp>(seen.setupWindowOpened);
}

std::unique_ptr<StatsWindowView> HeadlessWindows::makeStatsWindow(StatsManager&, StatsHost&,
                                                                  std::function<void()>) {
    // Counted at creation, so a test can tell a window made anew from an existing one brought
    // forward again.
    ++seen.statsWindowsMade;
    return std::make_unique<Stats>(seen);
}

}  // namespace controller_test
