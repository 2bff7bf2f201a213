/*
 * Shows the imagery window and connects its controls to viewer_, which does the choosing and
 * animating of pictures. User input goes from the widgets to viewer_; showPicture(),
 * showCaption(), selectLocation() and stopSpinner() change what the window displays. viewer_ holds
 * this window as its view from the end of the constructor until the destructor, so the widgets
 * those methods use exist for all of that time. The last picture is kept at full size in shown_
 * and scaled again whenever the window changes size.
 */
#include "imaging/windows/QNDImageViewer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <iterator>

#include "imaging/viewer/ImageryViewerHost.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace setting = qnd::setting;

namespace {

// The speed control moves in hundredths, so the thresholds between its speeds
// (1.25, 2.25 ...) fall between its steps.
constexpr int kSpeedSteps = 100;

// The position in this list is the index handed to setAnimationLength(), so entries must stay in
// the order of kAnimationLengthTable. A name cannot stand in for the index, since "No animation"
// is both the first and the last entry.
const char* const kSpanNames[] = {
    QT_TRANSLATE_NOOP("QNDImageViewer", "No animation"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "3 hours"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "6 hours"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "12 hours"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "1 day"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "3 days"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "1 week"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "2 weeks"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "30 days"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "90 days"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "180 days"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "1 year"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "2 years"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "3 years"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "5 years"),
    QT_TRANSLATE_NOOP("QNDImageViewer", "No animation"),
};
// This catches an entry added to one table and not the other; it cannot notice a different order.
static_assert(std::size(kSpanNames) == qnd::imagery::kAnimationLengthTable.size());

}  // namespace

// Outside any namespace: the resource's initialiser is declared where it is named.
static void registerViewerResources() {
    // The static's initialiser runs once, however often the function is called.
    static const bool done = [] {
        Q_INIT_RESOURCE(viewer);
        return true;
    }();
    (void)done;
}

// Registers the resources itself because the constructor calls it in its initialiser list, before
// any of the constructor's body has run.
QImage QNDImageViewer::colourBarsPicture() {
    registerViewerResources();
    return QImage(QStringLiteral(":/qnd/viewer/noimage.jpg"));
}

QNDImageViewer::QNDImageViewer(ImageryViewerHost& host, qnd::Defaults& settings, QWidget* parent)
    : QWidget(parent, Qt::Window),
      host_(host),
      settings_(settings),
      viewer_(host, settings, colourBarsPicture()) {
    setObjectName(QStringLiteral("QNDImageViewer"));
    setWindowTitle(tr("Imagery"));

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("imageViewerOutlet"));
    picture_->setAlignment(Qt::AlignCenter);
    // An explicit minimum replaces the label's own, which would follow the pixmap it shows and
    // keep the user from making the window smaller again.
    picture_->setMinimumSize(320, 240);
    picture_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* locationRow = new QWidget(this);
    locationRow->setObjectName(QStringLiteral("imageViewerLocationOutlet"));
    auto* locationLayout = new QHBoxLayout(locationRow);
    locationLayout->setContentsMargins(0, 0, 0, 0);
    locations_ = new QButtonGroup(this);
    for (int i = 0; i < ImageryViewer::kLocations; ++i) {
        auto* button = new QRadioButton(locationRow);
        button->setObjectName(QStringLiteral("location%1").arg(i + 1));
        // The button's id is the location's index counted from 0, as viewer_ expects it, while the
        // object name counts from 1: id 0 is "location1".
        locations_->addButton(button, i);
        locationLayout->addWidget(button);
        locationButtons_[static_cast<std::size_t>(i)] = button;
    }
    locationLayout->addStretch();
    connect(locations_, &QButtonGroup::idClicked, this,
            [this](int location) { viewer_.changeImage(location); });

    spinner_ = new QProgressBar(this);
    spinner_->setObjectName(QStringLiteral("spinner"));
    spinner_->setRange(0, 0);  // busy: turns until the pictures are indexed
    spinner_->setTextVisible(false);
    spinner_->setMaximumWidth(120);

    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("locationDetails"));

    spans_ = new QComboBox(this);
    spans_->setObjectName(QStringLiteral("animationLengthMenu"));
    // tr() finds these because the table marks its texts with this class's name as their
    // translation context.
    for (const char* name : kSpanNames) spans_->addItem(tr(name));
    spans_->setCurrentIndex(viewer_.spanIndex());
    connect(spans_, &QComboBox::activated, this,
            [this](int index) { viewer_.setAnimationLength(index); });

    speed_ = new QSlider(Qt::Horizontal, this);
    speed_->setObjectName(QStringLiteral("animationSpeedControl"));
    speed_->setRange(1 * kSpeedSteps, 5 * kSpeedSteps);
    speed_->setTickInterval(kSpeedSteps);
    speed_->setTickPosition(QSlider::TicksBelow);
    // Rounded, because a product such as 1.15 × 100 comes out just under 115 in binary and
    // truncation would give 114. The value is set before the signals are connected, so opening the
    // window does not restart the animation.
    speed_->setValue(static_cast<int>(std::lround(viewer_.speedValue() * kSpeedSteps)));
    // While the knob is dragged only its release counts: each new speed restarts
    // the timer and redraws.
    const auto applySpeed = [this] {
        viewer_.setAnimationSpeed(static_cast<double>(speed_->value()) / kSpeedSteps);
    };
    connect(speed_, &QSlider::valueChanged, this, [this, applySpeed] {
        // Keys, the wheel and clicks beside the knob change the value without holding the knob
        // down, so they take effect at once; a drag is left to sliderReleased.
        if (!speed_->isSliderDown()) applySpeed();
    });
    connect(speed_, &QSlider::sliderReleased, this, applySpeed);

    colourBars_ = new QCheckBox(tr("Show colour bars"), this);
    colourBars_->setObjectName(QStringLiteral("showColourBars"));
    colourBars_->setChecked(settings_.get(setting::showColourBars));
    // Read at every picture; changing it shows nothing new by itself.
    connect(colourBars_, &QCheckBox::toggled, this,
            [this](bool on) { settings_.set(setting::showColourBars, on); });

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("Animate:"), this));
    controls->addWidget(spans_);
    controls->addWidget(new QLabel(tr("Speed:"), this));
    controls->addWidget(speed_);
    controls->addWidget(colourBars_);
    controls->addStretch();

    auto* status = new QHBoxLayout;
    status->addWidget(caption_, 1);
    status->addWidget(spinner_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture_, 1);
    layout->addWidget(locationRow);
    layout->addLayout(status);
    layout->addLayout(controls);

    nameLocations();
    // Has to come after the widgets are built, since the methods that show a picture, caption or
    // location use them without checking for null.
    viewer_.setView(this);

    // Where the user last had it is put back by whoever keeps the window's frame.
    resize(560, 480);
}

QNDImageViewer::~QNDImageViewer() {
    // viewer_ is a member and is destroyed only after this body, so it must let go of the window
    // before the window starts to come apart.
    viewer_.setView(nullptr);
}

void QNDImageViewer::nameLocations() {
    for (int i = 0; i < ImageryViewer::kLocations; ++i)
        locationButtons_[static_cast<std::size_t>(i)]->setText(host_.locationName(i));
}

void QNDImageViewer::bringForward() {
    // The locations may have been renamed since the last showing.
    nameLocations();
    show();
    raise();
    activateWindow();
}

// Tells viewer_ before the window goes. Nothing here asks for deletion on close, so bringForward()
// can show the same window again.
void QNDImageViewer::closeEvent(QCloseEvent* event) {
    viewer_.windowClosing();
    event->accept();
}

void QNDImageViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitPicture();
}

void QNDImageViewer::showPicture(const QImage& picture) {
    // The unscaled picture is kept so that each resize starts from full detail; scaling the pixmap
    // on show again and again would blur it. A null picture empties the label.
    shown_ = picture;
    fitPicture();
}

void QNDImageViewer::fitPicture() {
    if (shown_.isNull()) {
        picture_->clear();
        return;
    }
    // The whole picture is fitted and the label's alignment centres it: 800 × 600 in a label of
    // 560 × 360 becomes 480 × 360, with 40 pixels free on either side.
    picture_->setPixmap(QPixmap::fromImage(
        shown_.scaled(picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void QNDImageViewer::showCaption(const QString& caption) {
    caption_->setText(caption);
}

void QNDImageViewer::selectLocation(int location) {
    // An id without a button gives nullptr and leaves the selection as it is.
    if (QAbstractButton* button = locations_->button(location)) {
        // Keeps the group silent while code moves the selection, so that it is not taken for a
        // user's choice; the group still unchecks the former button.
        const QSignalBlocker quiet(locations_);
        button->setChecked(true);
    }
}

void QNDImageViewer::stopSpinner() {
    // A range of 0 to 0 is what makes the bar run as busy, so a real range ends that state before
    // the bar is hidden.
    spinner_->setRange(0, 1);
    spinner_->hide();
}
