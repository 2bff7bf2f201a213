/*
 * Holds the banner's items and background, and applies every edit to them. load() fills both from
 * the folder; adding, typing, dragging and nudging then change the items and emit signals so that
 * views can follow. update() refreshes the live texts, but stands back during a mouse drag and
 * from the item being edited. Frames count from the canvas's bottom edge, so a larger y is higher
 * up. Methods that take an index either check it themselves or rely on their caller having done
 * so.
 */
#include "plugins/stripcomposer/BannerModel.h"

#include <QCoreApplication>
#include <QtDebug>
#include <cmath>

#include "platform/SafeFile.h"
#include "plugins/api/AppPlugInManagerAPI.h"
#include "plugins/stripcomposer/BannerImage.h"
#include "plugins/stripcomposer/BannerSettingsFile.h"
#include "plugins/stripcomposer/BannerTexts.h"

namespace {
// Looks texts up under the fixed context "StripComposer", which the translation files must use
// too.
QString scTr(const char* text) {
    return QCoreApplication::translate("StripComposer", text);
}
}  // namespace

// The folder must end with a separator, since file names are appended to it directly. An empty
// folder means nothing is loaded or saved.
BannerModel::BannerModel(AppPlugInManagerAPI* host, QString folder, QObject* parent)
    : QObject(parent), host_(host), folder_(std::move(folder)) {}

QString BannerModel::settingsPath() const {
    return folder_.isEmpty() ? QString() : folder_ + QStringLiteral("StripComposerSettings.plist");
}

QString BannerModel::backgroundPath() const {
    return folder_.isEmpty() ? QString() : folder_ + QStringLiteral("StripComposerImage.tif");
}

void BannerModel::log(const QString& text) const {
    if (host_) host_->logString(text);
}

// ---- Files --------------------------------------------------------------------------------

void BannerModel::load() {
    if (folder_.isEmpty()) return;
    background_ = BannerImage::readBackground(backgroundPath());
    // A message from an earlier load must not outlast this one.
    problem_.clear();
    const qnd::Result<BannerItems> file = BannerSettingsFile::read(settingsPath());
    if (file.ok()) {
        items_.clear();
        for (BannerItem item : file.value) {
            // Live items keep the look the user gave them, with today's values.
            if (item.viewType != BannerItemType::CustomText) {
                item.text =
                    styledtext::withText(item.text, BannerTexts::textFor(host_, item.viewType));
            }
            items_.append(item);
        }
    } else if (!file.status.isNotFound()) {
        // The user's banner is kept as evidence, never overwritten by an empty one.
        const qnd::Result<QString> aside = qnd::safefile::moveAside(settingsPath());
        if (aside.ok()) {
            problem_ = scTr(
                           "Strip Composer: The banner's settings could not be read (%1). They "
                           "were kept as %2 and the banner starts empty.")
                           .arg(file.status.message(), aside.value);
        } else {
            // From here on save() returns false, so the unreadable file that could not be moved
            // stays untouched.
            saveBlocked_ = true;
            problem_ = scTr(
                           "Strip Composer: The banner's settings could not be read (%1), nor "
                           "moved aside (%2). Changes to the banner are not saved until the "
                           "file is moved or mended.")
                           .arg(file.status.message(), aside.status.message());
        }
        log(problem_);
    }
    // The index may refer to the former list, so editing ends before the views hear of the new
    // one.
    objectBeingEdited_ = -1;
    Q_EMIT backgroundChanged();
    Q_EMIT itemsChanged();
}

// Returns false both when saving is switched off and when writing fails; only a failed write is
// logged.
bool BannerModel::save() {
    if (folder_.isEmpty() || saveBlocked_) return false;
    const qnd::Status written = BannerSettingsFile::write(settingsPath(), items_);
    if (!written.ok()) {
        log(scTr("Strip Composer: The banner's settings could not be saved: %1")
                .arg(written.message()));
        return false;
    }
    return true;
}

QImage BannerModel::render() const {
    return BannerImage::render(background_, items_);
}

// ---- Items --------------------------------------------------------------------------------

int BannerModel::addItem(BannerItem item) {
    // Starts in the middle: on a 500 x 80 canvas the corner is at 210, 30. The 80 x 20 size is
    // only a start, as resizeToFit() replaces it and keeps the corner.
    item.frame = QRectF(kCanvasWidth / 2 - 40, kCanvasHeight / 2 - 10, 80, 20);
    items_.append(item);
    const int index = static_cast<int>(items_.size() - 1);
    resizeToFit(index);
    Q_EMIT itemsChanged();
    return index;
}

int BannerModel::addCustomTextItem() {
    const QString text = scTr("Custom Text");
    return addItem({{}, BannerItemType::CustomText, {TextRun{text, TextStyle::standard()}}, text});
}

// The type is used as a host channel type; the name of the first such channel becomes the tool
// tip. Without a host the tool tip is empty.
int BannerModel::addDataItem(int type) {
    const QString name = host_ ? host_->getChannelLocalisedName(
                                     host_->getFirstChannelOfType(static_cast<ChannelType>(type)))
                               : QString();
    return addItem({{},
                    type,
                    {TextRun{BannerTexts::getDataString(host_, type), TextStyle::standard()}},
                    name});
}

int BannerModel::addMiscItem(int type) {
    return addItem({{},
                    type,
                    {TextRun{BannerTexts::getMiscString(host_, type), TextStyle::standard()}},
                    BannerTexts::miscToolTip(type)});
}

void BannerModel::setItemText(int index, const StyledText& text) {
    if (!valid(index)) return;
    items_[index].text = text;
    // The size is settled before the signal, so listeners see text and frame that match.
    resizeToFit(index);
    Q_EMIT itemChanged(index);
}

// The lower-left corner stays put, so an item grows to the right and upward. The index must be
// valid.
void BannerModel::resizeToFit(int index) {
    items_[index].frame.setSize(styledtext::fitSize(items_[index].text));
}

void BannerModel::update() {
    if (disableUpdate_) return;
    for (int i = 0; i < items_.size(); ++i) {
        BannerItem& item = items_[i];
        // Custom text has no live value, and refreshing the edited item would overwrite what the
        // user is typing.
        if (item.viewType == BannerItemType::CustomText || i == objectBeingEdited_) continue;
        item.text = styledtext::withText(item.text, BannerTexts::textFor(host_, item.viewType));
        resizeToFit(i);
        Q_EMIT itemChanged(i);
    }
}

// ---- Editing state ------------------------------------------------------------------------

void BannerModel::setObjectBeingEdited(int index) {
    // Any index outside the list means that nothing is being edited.
    objectBeingEdited_ = valid(index) ? index : -1;
}

// Switching on sends nothing yet; the text follows with updateCoords(). Switching off signals an
// empty text, but only if one was showing.
void BannerModel::setShowCoords(bool on) {
    showCoords_ = on;
    if (!on && !coords_.isEmpty()) {
        coords_.clear();
        Q_EMIT coordsChanged(coords_);
    }
}

void BannerModel::updateCoords(int x, int y) {
    if (!showCoords_) return;
    coords_ = QStringLiteral("X:%1 Y:%2").arg(x).arg(y);
    Q_EMIT coordsChanged(coords_);
}

void BannerModel::showOrigin(int index) {
    // QRectF calls this corner the top left, but with y growing upward it is the item's lower-left
    // corner on the canvas.
    const QPointF origin = items_[index].frame.topLeft();
    updateCoords(static_cast<int>(origin.x()), static_cast<int>(origin.y()));
}

// Moves the item without changing its size. There is no bounds check on index or position; callers
// see to both.
void BannerModel::setOrigin(int index, double x, double y) {
    items_[index].frame.moveTo(x, y);
    Q_EMIT itemChanged(index);
}

// ---- The mouse ----------------------------------------------------------------------------

void BannerModel::mouseDown(int index) {
    if (!valid(index)) return;
    objectBeingEdited_ = index;
    disableUpdate_ = true;
    dragHappened_ = false;
    // Coordinates must be on before showOrigin(), which otherwise does nothing.
    setShowCoords(true);
    showOrigin(index);
}

// The mouse counts downward and the canvas upward, so dyDown is subtracted: from y 30, a move of 5
// down gives 25. Nothing is saved until the button is released.
void BannerModel::mouseDragged(int index, double dx, double dyDown) {
    if (!valid(index)) return;
    const QRectF& frame = items_[index].frame;
    setOrigin(index, frame.x() + dx, frame.y() - dyDown);
    dragHappened_ = true;
    disableUpdate_ = true;
    showOrigin(index);
}

void BannerModel::mouseUp(int index) {
    if (valid(index)) {
        const QRectF& frame = items_[index].frame;
        // Drags can leave fractions; the item settles on whole points, such as 210.7 to 210.
        setOrigin(index, std::trunc(frame.x()), std::trunc(frame.y()));
        if (dragHappened_) {
            save();
            setShowCoords(false);
        }
    }
    // Cleared even for an invalid index, as update() would otherwise stay switched off.
    dragHappened_ = false;
    disableUpdate_ = false;
}

void BannerModel::canvasMouseDown() {
    // Editing stops first, so that the saved file holds the refitted frames.
    stopEditingOnAllViews();
    save();
}

// ---- The keyboard nudges ------------------------------------------------------------------

void BannerModel::flagsChanged(int index, bool altDown) {
    altKeyDown_ = altDown;
    if (altDown) {
        setShowCoords(true);
        if (valid(index)) showOrigin(index);
    } else {
        setShowCoords(false);
    }
}

// Each nudge is saved at once. The coordinates appear only while they are switched on, as by
// holding Alt.
void BannerModel::nudgeTo(int index, double x, double y) {
    setOrigin(index, x, y);
    save();
    disableUpdate_ = false;
    showOrigin(index);
}

// Moves the item one point down, stopping at the canvas's bottom edge: 30.6 becomes 29, and 0
// stays 0.
void BannerModel::moveForward(int index) {
    if (!valid(index)) return;
    const QRectF& f = items_[index].frame;
    nudgeTo(index, f.x(), std::max(std::trunc(f.y()) - 1.0, 0.0));
}

// Moves the item one point up. With a height of 20 on a canvas of 80, y can reach 60; a further
// step is refused and leaves it there.
void BannerModel::moveToBeginningOfParagraph(int index) {
    if (!valid(index)) return;
    const QRectF& f = items_[index].frame;
    const double y = std::trunc(f.y()) + 1.0;
    // The top edge stays inside the canvas.
    nudgeTo(index, f.x(), kCanvasHeight - f.height() >= y ? y : f.y());
}

// Moves one point right. An item 80 wide on a canvas of 500 stops at x 420.
void BannerModel::moveWordRight(int index) {
    if (!valid(index)) return;
    const QRectF& f = items_[index].frame;
    const double x = std::trunc(f.x()) + 1.0;
    // The right edge stays inside the canvas.
    nudgeTo(index, kCanvasWidth - f.width() >= x ? x : f.x(), f.y());
}

// Moves one point left, stopping at 0.
void BannerModel::moveWordLeft(int index) {
    if (!valid(index)) return;
    const QRectF& f = items_[index].frame;
    nudgeTo(index, std::max(std::trunc(f.x()) - 1.0, 0.0), f.y());
}

void BannerModel::stopEditingOnAllViews() {
    setShowCoords(false);
    // Sent before the sizes are refitted and while the edited index still stands, so text that a
    // listener writes back in direct response is included in the refit.
    Q_EMIT editingWillStop();
    for (int i = 0; i < items_.size(); ++i) {
        resizeToFit(i);
        Q_EMIT itemChanged(i);
    }
    objectBeingEdited_ = -1;
}

void BannerModel::deleteObjectBeingEdited() {
    if (valid(objectBeingEdited_)) {
        items_.removeAt(objectBeingEdited_);
        // After the removal the old index would name the next item or none, so it is cleared
        // before the views react.
        objectBeingEdited_ = -1;
        Q_EMIT itemsChanged();
    }
    save();
}

// ---- The background -----------------------------------------------------------------------

bool BannerModel::dropImage(const QImage& picture) {
    if (picture.isNull()) {
        qWarning().noquote() << "Error: BannerView PasteboardData == nil";
        return false;
    }
    background_ = BannerImage::toBackground(picture);
    if (!folder_.isEmpty()) {
        const qnd::Status written = BannerImage::writeBackground(backgroundPath(), background_);
        if (!written.ok()) {
            log(scTr("Strip Composer: The background could not be saved: %1")
                    .arg(written.message()));
        } else {
            // What the next start shows is what the file holds.
            const QImage stored = BannerImage::readBackground(backgroundPath());
            if (!stored.isNull()) background_ = stored;
        }
    }
    Q_EMIT backgroundChanged();
    // This writes the items' settings; the picture has its own file, written above.
    save();
    return true;
}

bool BannerModel::dropFile(const QString& path) {
    // A dropped pipe or device would hold the window for good: it is refused unread.
    const qnd::Result<QImage> picture = BannerImage::readPicture(path);
    if (!picture.ok()) {
        qWarning().noquote() << "Error: BannerView performDragOperation NewImage == nil";
        // A file that is not there is left out of the host's log; any other reason is passed on to
        // it.
        if (!picture.status.isNotFound())
            log(scTr("Strip Composer: %1").arg(picture.status.message()));
        return false;
    }
    return dropImage(picture.value);
}
