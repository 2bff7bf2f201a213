#pragma once
// The imagery pane: whether and how often each location's satellite or radar
// picture is fetched, from which address, which location's picture is the desktop
// picture, and a preview of an address's picture.
//
// The preview never holds the window: the picture is fetched in the background,
// with a time limit and a busy indicator, and a failure shows the "no image"
// picture.
//
// Thread-safety: main thread only.

#include <chrono>

#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/binding/ControlBinding.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;

namespace qnd::prefs {

class ImageryPaneHost;

class ImageryPane final : public PrefsPane {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPreviewTimeLimit{20000};
    /// The picture shown when an address yields none.
    static QString noImagePath();

    ImageryPane(PaneContext ctx, ImageryPaneHost& host, QWidget* parent = nullptr);
    ~ImageryPane() override;

    QString title() const override;
    void load(LoadGroup group) override;

    static BindingTable bindings();

    void loadImageryPrefs();
    /// `location` 0..2.
    void imageryOnOff(int location);
    void imageryURL(int location);
    /// Starts fetching the picture at the address in the location's field; returns
    /// at once. previewFinished follows.
    void imageryPreview(int location);
    /// `sender`: the desktop menu (-1) or an interval menu (0..2).
    void imageryMiscActions(int sender);

    /// Tests shorten the time limit.
    void setPreviewTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
    bool previewBusy() const { return reply_ != nullptr; }

Q_SIGNALS:
    /// The preview shows the fetched picture (`fetched`) or the "no image" one.
    void previewFinished(bool fetched);

private:
    void previewArrived(QNetworkReply* reply);
    void showPreview(bool fetched, const QImage& image);

    ImageryPaneHost& host_;
    std::chrono::milliseconds timeLimit_ = kPreviewTimeLimit;
    QNetworkAccessManager* network_;
    QNetworkReply* reply_ = nullptr;  ///< the preview on its way; owned by network_
    QCheckBox* on_[3] = {};
    QLineEdit* url_[3] = {};
    QComboBox* interval_[3] = {};
    QComboBox* desktop_ = nullptr;
    QLabel* preview_ = nullptr;
    QProgressBar* busy_ = nullptr;
};

}  // namespace qnd::prefs
