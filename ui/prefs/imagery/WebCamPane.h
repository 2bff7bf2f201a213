#pragma once
// The web cam pane: the picture source (a camera, a local picture file or a remote
// address), the camera, the picture sizes, the overlay, the daily movie and the
// archive. Every control writes its keys at once; the web cam controller is told
// what changed.
//
// Thread-safety: main thread only.

#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/binding/ControlBinding.h"
#include "ui/prefs/imagery/WebCamPaneHost.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace qnd::prefs {

class WebCamPane final : public PrefsPane {
    Q_OBJECT
public:
    WebCamPane(PaneContext ctx, WebCamPaneHost& host, QWidget* parent = nullptr);
    ~WebCamPane() override;

    QString title() const override;
    void save(SaveStep step) override;
    void setUp(SetUpStep step) override;

    /// The bound controls (the source's radio buttons store a text and are not rows).
    static BindingTable bindings();

    void handleWebCamOptions();
    void setupWebCamOptions();
    void updateWebCamSourceWidgets();
    /// `row` 0 camera, 1 local file, 2 remote address.
    void handleWebCamSource(int row);
    void setupWebCamSelectMenu();
    void handleWebCamSelect();
    void handleWebcamLocalFileLocation();
    void webcamPreview();
    void connectWebCam();

    /// The controls the web cam's master switch enables; the weather service's camera
    /// controls (another pane's) come after them.
    static const QStringList& enabledWithWebCam();

    static constexpr int kCaptureRateTags[] = {10, 15, 30, 60, 120, 300};

private:
    void enableOther(const char* name, bool on);
    void enableHere(const char* name, bool on);

    WebCamPaneHost& host_;
    QList<WebCamPaneHost::Camera> devices_;  ///< the camera menu's devices, in menu order
    QCheckBox* enabled_ = nullptr;
    QButtonGroup* source_ = nullptr;
    QComboBox* cameraMenu_ = nullptr;
    QComboBox* sizeMenu_ = nullptr;
    QComboBox* captureRate_ = nullptr;
    QLineEdit* localPath_ = nullptr;
};

}  // namespace qnd::prefs
