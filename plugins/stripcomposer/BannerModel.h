#pragma once
// The banner as the editor and the generation share it: its background, its items
// in canvas order, and the editing state of the canvas (the item being edited, the
// suspended live refresh, the coordinates line). It reads and writes the banner's two
// files in the plug-in's folder and keeps the items saved after every change of
// place. The window shows it and forwards the user's mouse and keys to it.
//
// A settings file that exists but cannot be read is not replaced by an empty banner
// at the next save: it is moved aside ("StripComposerSettings.plist.bad"), logged,
// and problem() keeps the words for the window. When it cannot even be moved, nothing
// is saved until the user mends or moves it.
//
// Coordinates are canvas points from the bottom-left corner (BannerItem.h).
//
// Thread-safety: main thread only.

#include <QImage>
#include <QObject>
#include <QString>

#include "plugins/stripcomposer/BannerItem.h"

class AppPlugInManagerAPI;

class BannerModel : public QObject {
    Q_OBJECT

public:
    /// `folder` is the plug-in's data folder ending in "/", or empty when there is none
    /// (nothing is read or written then). `host` may be null (texts are "N/A").
    BannerModel(AppPlugInManagerAPI* host, QString folder, QObject* parent = nullptr);

    static constexpr double kCanvasWidth = 500.0;
    static constexpr double kCanvasHeight = 80.0;

    QString settingsPath() const;
    QString backgroundPath() const;

    // ---- Files ----
    /// Reads the background and the items.
    void load();
    /// Writes the items; false (after a log line) when they could not be written.
    bool save();
    /// What went wrong with the settings file at loading; empty when nothing.
    QString problem() const { return problem_; }

    const BannerItems& items() const { return items_; }
    const QImage& background() const { return background_; }
    /// The banner as drawn now.
    QImage render() const;

    // ---- Items ----
    /// Each adds an item centred on the canvas and gives its index.
    int addCustomTextItem();
    int addDataItem(int type);
    int addMiscItem(int type);
    /// The user's text for an item, resized to fit.
    void setItemText(int index, const StyledText& text);
    /// The live items (all but custom texts and the item being edited) show their
    /// current texts again, in their own styles; nothing while the refresh is suspended.
    void update();

    // ---- Editing state ----
    /// -1 when none.
    int objectBeingEdited() const { return objectBeingEdited_; }
    void setObjectBeingEdited(int index);
    bool updateDisabled() const { return disableUpdate_; }
    void disableUpdate(bool on) { disableUpdate_ = on; }
    void setShowCoords(bool on);
    void updateCoords(int x, int y);
    QString coords() const { return coords_; }

    // ---- The mouse ----
    void mouseDown(int index);
    /// `dx` to the right, `dyDown` downward, in points (as pointer events report them).
    void mouseDragged(int index, double dx, double dyDown);
    void mouseUp(int index);
    /// A click on the canvas away from the items.
    void canvasMouseDown();

    // ---- The keyboard nudges (Alt with the arrow keys) ----
    void flagsChanged(int index, bool altDown);
    bool altKeyDown() const { return altKeyDown_; }
    void moveForward(int index);                 ///< one point down
    void moveToBeginningOfParagraph(int index);  ///< one point up
    void moveWordRight(int index);               ///< one point right
    void moveWordLeft(int index);                ///< one point left

    /// Ends all editing: the editor commits its texts (editingWillStop), every item is
    /// resized to fit, no item is being edited, the coordinates line is cleared.
    void stopEditingOnAllViews();
    /// Removes the item being edited (none: removes nothing) and saves.
    void deleteObjectBeingEdited();

    // ---- The background ----
    /// A dropped picture becomes the 500 x 80 background; false when it is no picture.
    bool dropImage(const QImage& picture);
    /// A dropped picture file; false when it cannot be read.
    bool dropFile(const QString& path);

Q_SIGNALS:
    /// Items were added, removed or loaded: the editor rebuilds its fields.
    void itemsChanged();
    /// One item's frame or text changed.
    void itemChanged(int index);
    void coordsChanged(const QString& text);
    void backgroundChanged();
    /// Sent (directly) before all editing stops, so the editor hands over what is typed.
    void editingWillStop();

private:
    bool valid(int index) const { return index >= 0 && index < items_.size(); }
    int addItem(BannerItem item);
    void resizeToFit(int index);
    void setOrigin(int index, double x, double y);
    /// A nudge's end: the item at its new place, saved, shown, live refresh resumed.
    void nudgeTo(int index, double x, double y);
    void showOrigin(int index);
    void log(const QString& text) const;

    AppPlugInManagerAPI* host_;
    QString folder_;
    QString problem_;
    bool saveBlocked_ = false;
    QImage background_;
    BannerItems items_;
    int objectBeingEdited_ = -1;
    bool disableUpdate_ = false;
    bool showCoords_ = false;
    bool dragHappened_ = false;
    bool altKeyDown_ = false;
    QString coords_;
};
