#pragma once
// StripComposer's window: the banner's canvas, the item menu that adds items, the
// three settings (minutes between banners, output format, FTP upload), the
// coordinates line, a line naming any problem with the banner's files, and the
// version line. Closing it only hides it; the plug-in keeps working unattended.
//
// Thread-safety: widgets; main thread only.

#include <QList>
#include <QWidget>

#include "plugins/stripcomposer/StripComposer.h"

class BannerCanvas;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

class StripComposerWindow final : public QWidget, public StripComposerView {
    Q_OBJECT

public:
    explicit StripComposerWindow(StripComposer& plugIn, QWidget* parent = nullptr);

    // StripComposerView
    void show() override;
    void close() override;

    /// Adds the item of the item menu's entry `entry`: 0 a custom text, then the
    /// channels and the misc texts in menu order.
    void handleItemMenu(int entry);
    /// Stores the three settings from their controls.
    void handlePrefs();

    BannerCanvas& canvas() const { return *canvas_; }
    QMenu& itemMenu() const { return *itemMenu_; }
    QComboBox& generateRateMenu() const { return *rateMenu_; }
    QComboBox& outputFormatMenu() const { return *formatMenu_; }
    QCheckBox& ftpTickBox() const { return *ftpTickBox_; }
    QLabel& coordsString() const { return *coords_; }
    QLabel& versionString() const { return *version_; }
    QLabel& problemString() const { return *problem_; }

private:
    void buildItemMenu();
    void loadPrefs();

    StripComposer& plugIn_;
    BannerCanvas* canvas_;
    QToolButton* addButton_;
    QMenu* itemMenu_;
    QComboBox* rateMenu_;
    QComboBox* formatMenu_;
    QCheckBox* ftpTickBox_;
    QLabel* coords_;
    QLabel* problem_;
    QLabel* version_;
    /// The BannerItemType of each item-menu entry after the first.
    QList<int> channelTypes_;
};
