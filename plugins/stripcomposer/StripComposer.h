#pragma once
// The StripComposer plug-in: keeps a web banner (a background picture with text
// items, some of them live values), refreshes its live items every 10 seconds and,
// every chosen number of minutes (0: at every refresh), renders it into the custom
// web output folder as QNDBanner.jpg, .gif or .png, handing it to the FTP upload when
// the user asked for that. Its window, opened from the Tools menu, edits the banner.
//
// The banner file is written whole through a temporary file; when that fails the
// failure is logged and nothing is queued for upload, so the server never gets a
// half-written or stale banner announced as new.
//
// Thread-safety: main thread only (every protocol call comes there).

#include <QString>
#include <functional>
#include <memory>

#include "platform/Status.h"
#include "plugins/api/QNDAppPlugInProtocol.h"

class BannerModel;

namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

/// The editor window as the plug-in drives it (main thread).
class StripComposerView {
public:
    virtual ~StripComposerView() = default;
    virtual void show() = 0;
    virtual void close() = 0;
};

class StripComposer : public QNDAppPlugInProtocol {
public:
    using WindowMaker = std::function<std::unique_ptr<StripComposerView>(StripComposer&)>;

    struct Options {
        /// The editor window (StripComposerWindow when empty).
        WindowMaker makeWindow;
        /// The banner's own folder, ending in "/" (~/Library/QNDData/StripComposerData/
        /// when empty).
        QString folder;
        /// The process's clock and settings when null.
        qnd::Clock* clock = nullptr;
        qnd::Defaults* defaults = nullptr;
    };

    StripComposer();
    explicit StripComposer(Options options);
    ~StripComposer() override;
    StripComposer(const StripComposer&) = delete;
    StripComposer& operator=(const StripComposer&) = delete;

    // QNDAppPlugInProtocol
    std::uint32_t interfaceVersion() const override { return kAppPlugInInterfaceVersion; }
    std::uint32_t pluginVersion() const override { return 100; }
    QString name() const override;
    std::int32_t category() const override { return 0; }
    void initWithQND(AppPlugInManagerAPI* host) override;
    void selectedFromMenu() override;
    void weatherUpdate() override {}
    /// Every 10 s: the live items, then the generation when its period has passed.
    void update() override;
    void quit() override;

    /// The next banner comes one full period from now (the user began typing).
    void resetUploadTimer();
    /// Generates the banner when the period has passed since the last one.
    void checkForSaveAndUpload();
    /// Renders, writes and (when asked) queues the banner now.
    [[nodiscard]] qnd::Status saveForUpload();

    AppPlugInManagerAPI* host() const { return host_; }
    /// Null before initWithQND().
    BannerModel* model() const { return model_.get(); }
    StripComposerView* window() const { return window_.get(); }
    qnd::Defaults& defaults() const;
    double lastTimeRun() const { return lastTimeRun_; }

    /// ~/Library/QNDData/StripComposerData/, made when missing; empty (after a console
    /// line) when it cannot be made.
    static QString getStripComposerPath();

private:
    double now() const;

    Options options_;
    AppPlugInManagerAPI* host_ = nullptr;
    double lastTimeRun_ = 0.0;
    std::unique_ptr<BannerModel> model_;
    std::unique_ptr<StripComposerView> window_;
};
