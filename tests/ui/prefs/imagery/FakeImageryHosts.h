/*
 * Two recording doubles take the place of the hosts that the panes call. Each command appends its
 * name and arguments to a string list, so a test can compare a whole sequence, order included,
 * with one expected list. The queries of the web cam fake add nothing to that list and answer from
 * public fields that a test sets beforehand. The expectations in the pane tests spell out the
 * recorded text, so a change of format here has to be made there too.
 */
#pragma once
// The imagery and web cam panes' hosts for a test: every call recorded in order.

#include <QStringList>

#include "ui/prefs/imagery/ImageryPaneHost.h"
#include "ui/prefs/imagery/WebCamPaneHost.h"

namespace qnd::test {

class FakeImageryPaneHost final : public qnd::prefs::ImageryPaneHost {
public:
    QStringList calls;
    void fetchImageryForLocation(int location) override {
        calls << QStringLiteral("fetchImageryForLocation(%1)").arg(location);
    }
    void directSetDesktopImage(int location) override {
        calls << QStringLiteral("directSetDesktopImage(%1)").arg(location);
    }
};

class FakeWebCamPaneHost final : public qnd::prefs::WebCamPaneHost {
public:
    QStringList calls;
    // Read afresh by each cameras() call, so a test fills it before the pane builds its camera
    // menu.
    QList<Camera> devices;
    bool windowShown = false;
    bool oldCode = false;

    QList<Camera> cameras() override { return devices; }
    void doStop() override { calls << QStringLiteral("doStop"); }
    // Flags are recorded as words: run(false) becomes "run(NO)".
    void run(bool flag) override { calls << QStringLiteral("run(%1)").arg(flag ? "YES" : "NO"); }
    void reconfigure(bool flag) override {
        calls << QStringLiteral("reconfigure(%1)").arg(flag ? "YES" : "NO");
    }
    void doPlay() override { calls << QStringLiteral("doPlay"); }
    bool isWebCamWindowShown() override { return windowShown; }
    void removeCaptureDevice() override { calls << QStringLiteral("removeCaptureDevice"); }
    void setWebCamStatus(int status) override {
        calls << QStringLiteral("setWebCamStatus(%1)").arg(status);
    }
    void setOverlayAttributes() override { calls << QStringLiteral("setOverlayAttributes"); }
    void forceReloadFromDiskForLocalFile() override {
        calls << QStringLiteral("forceReloadFromDiskForLocalFile");
    }
    void enableCameraSettingsButton(bool enabled) override {
        calls << QStringLiteral("enableCameraSettingsButton(%1)").arg(enabled ? "YES" : "NO");
    }
    void setPreviewVisible(bool visible) override {
        calls << QStringLiteral("setPreviewVisible(%1)").arg(visible ? "YES" : "NO");
    }
    bool useOldWebCamCode() override { return oldCode; }
    void showLiveVideo() override { calls << QStringLiteral("showLiveVideo"); }
    void runVideo() override { calls << QStringLiteral("runVideo"); }
};

}  // namespace qnd::test
