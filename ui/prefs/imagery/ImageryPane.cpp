/*
 * Edits a switch, a picture address and a fetch interval for each of three locations, plus the
 * choice of desktop picture, and tries out an address on demand. Loading fills the controls from
 * the settings, and each user change is stored at once. The preview runs apart from that: it
 * fetches the typed address itself, keeps the one current reply in reply_, and ends in showPreview
 * with the picture or a substitute. Slots and host count locations from 0, keys and object names
 * from 1.
 */
#include "ui/prefs/imagery/ImageryPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/imagery/ImageryPaneHost.h"

// The "no image" picture lives in this static library; nothing else would pull it in.
static void registerImageryResources() {
    // A static local runs its initialiser once, however many panes are made. The function stands
    // outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(imagery);
        return true;
    }();
    (void)done;
}

namespace qnd::prefs {

using namespace qnd::setting;

QString ImageryPane::noImagePath() {
    return QStringLiteral(":/qnd/prefs/imagery/noimage.jpg");
}

BindingTable ImageryPane::bindings() {
    BindingTable table;
    for (int n = 1; n <= 3; ++n) {
        table.push_back(checkBox(QStringLiteral("imageryOn%1").arg(n), imageryOn(n)));
        // setting:: is needed because inside the class the plain name finds the member
        // imageryURL(int), not the key.
        table.push_back(text(QStringLiteral("imageryLoc%1URL").arg(n), setting::imageryURL(n)));
        table.push_back(menu(QStringLiteral("imageryUpdateMenu%1").arg(n), imageryUpdateMenu(n)));
    }
    table.push_back(menu(QStringLiteral("desktopImageMenu"), desktopImageMenu));
    return table;
}

ImageryPane::ImageryPane(PaneContext ctx, ImageryPaneHost& host, QWidget* parent)
    : PrefsPane(std::move(ctx), parent), host_(host), network_(new QNetworkAccessManager(this)) {
    registerImageryResources();
    auto* outer = new QVBoxLayout(this);
    auto* locations = new QGroupBox(tr("Pictures of the locations"), this);
    auto* grid = new QGridLayout(locations);
    grid->addWidget(new QLabel(tr("Address"), locations), 0, 1);
    grid->addWidget(new QLabel(tr("Fetch every"), locations), 0, 2);
    for (int i = 0; i < 3; ++i) {
        const int n = i + 1;
        on_[i] = new QCheckBox(tr("Location %1").arg(n), locations);
        on_[i]->setObjectName(QStringLiteral("imageryOn%1").arg(n));
        url_[i] = new QLineEdit(locations);
        url_[i]->setObjectName(QStringLiteral("imageryLoc%1URL").arg(n));
        interval_[i] = new QComboBox(locations);
        interval_[i]->setObjectName(QStringLiteral("imageryUpdateMenu%1").arg(n));
        // The item's position is what imageryMiscActions stores, so "1 hour" is kept as 2;
        // inserting or moving an entry would change the meaning of stored values.
        interval_[i]->addItems({tr("15 minutes"), tr("30 minutes"), tr("1 hour"), tr("2 hours"),
                                tr("4 hours"), tr("8 hours"), tr("12 hours"), tr("24 hours")});
        auto* preview = new QPushButton(tr("Preview"), locations);
        preview->setObjectName(QStringLiteral("imageryPreviewButton%1").arg(n));
        grid->addWidget(on_[i], n, 0);
        grid->addWidget(url_[i], n, 1);
        grid->addWidget(interval_[i], n, 2);
        grid->addWidget(preview, n, 3);
        connect(on_[i], &QCheckBox::clicked, this, [this, i] { imageryOnOff(i); });
        connect(url_[i], &QLineEdit::editingFinished, this, [this, i] { imageryURL(i); });
        connect(interval_[i], &QComboBox::activated, this, [this, i] { imageryMiscActions(i); });
        connect(preview, &QPushButton::clicked, this, [this, i] { imageryPreview(i); });
    }
    grid->setColumnStretch(1, 1);
    outer->addWidget(locations);

    auto* desktopRow = new QFormLayout;
    desktop_ = new QComboBox(this);
    desktop_->setObjectName(QStringLiteral("desktopImageMenu"));
    desktop_->addItem(tr("None"));
    for (int n = 1; n <= 3; ++n) desktop_->addItem(tr("Location %1").arg(n));
    connect(desktop_, &QComboBox::activated, this, [this] { imageryMiscActions(-1); });
    desktopRow->addRow(tr("Desktop picture:"), desktop_);
    outer->addLayout(desktopRow);

    auto* previewBox = new QGroupBox(tr("Preview"), this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    busy_ = new QProgressBar(previewBox);
    busy_->setObjectName(QStringLiteral("imageryPreviewBusy"));
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setVisible(false);
    preview_ = new QLabel(previewBox);
    preview_->setObjectName(QStringLiteral("imageryPreviewNSImage"));
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(220, 150);
    previewLayout->addWidget(busy_);
    previewLayout->addWidget(preview_, 1);
    outer->addWidget(previewBox, 1);
}

ImageryPane::~ImageryPane() {
    detachControls();
    // abort emits finished at once, which would call previewArrived on a pane being destroyed, so
    // the connection is cut first. The reply itself goes with network_, its parent.
    if (QNetworkReply* reply = std::exchange(reply_, nullptr)) {
        reply->disconnect(this);
        reply->abort();
    }
}

QString ImageryPane::title() const {
    return tr("Imagery");
}

void ImageryPane::load(LoadGroup group) {
    if (group == LoadGroup::CwopCustomImagery) loadImageryPrefs();
}

void ImageryPane::loadImageryPrefs() {
    loadControls(*this, bindings(), ctx_.settings);
}

void ImageryPane::imageryOnOff(int location) {
    if (location < 0 || location > 2) return;
    ctx_.settings.setAs<int>(imageryOn(location + 1), on_[location]->isChecked() ? 1 : 0);
}

void ImageryPane::imageryURL(int location) {
    if (location < 0 || location > 2) return;
    ctx_.settings.set(setting::imageryURL(location + 1), url_[location]->text());
    host_.fetchImageryForLocation(location);
}

// A change in any of the four menus stores all four values. Only the desktop menu, which sends -1,
// sets a picture: its item 2 passes location 1, and item 0, "None", asks nothing of the host.
void ImageryPane::imageryMiscActions(int sender) {
    ctx_.settings.set(desktopImageMenu, desktop_->currentIndex());
    for (int i = 0; i < 3; ++i)
        ctx_.settings.set(imageryUpdateMenu(i + 1), interval_[i]->currentIndex());
    if (sender == -1 && desktop_->currentIndex() > 0)
        host_.directSetDesktopImage(desktop_->currentIndex() - 1);
}

// Fetches the text now in the field, whether or not it has been stored. The timer below has the
// reply as its context, so it goes when the reply is deleted and cannot call abort on a dead one.
// An unusable address reports failure at once.
void ImageryPane::imageryPreview(int location) {
    if (location < 0 || location > 2) return;
    if (QNetworkReply* old = std::exchange(reply_, nullptr)) {
        // A newer preview replaces one still on its way.
        old->disconnect(this);
        old->abort();
        // previewArrived will not run for this reply, so it is released here.
        old->deleteLater();
    }
    // fromUserInput accepts an address typed without a scheme, which the plain QUrl constructor
    // would take for a relative path.
    const QUrl url = QUrl::fromUserInput(url_[location]->text().trimmed());
    if (!url.isValid() || url.isEmpty()) {
        showPreview(false, QImage());
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(timeLimit_.count()));
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    // The transfer limit only counts a stall; a server that trickles its bytes is
    // stopped here all the same.
    QTimer::singleShot(timeLimit_, reply, [reply] { reply->abort(); });
    busy_->setVisible(true);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { previewArrived(reply); });
}

void ImageryPane::previewArrived(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != reply_) return;
    // Cleared before showPreview, because a listener to previewFinished may start the next
    // preview, which would otherwise abort and release this finished reply again.
    reply_ = nullptr;
    QImage image;
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    // A null image covers both cases: a failed transfer, for which nothing is loaded, and data
    // that cannot be decoded as a picture.
    if (image.isNull())
        ctx_.log(tr("No imagery picture at %1: %2")
                     .arg(reply->url().toString(QUrl::RemoveUserInfo),
                          reply->error() == QNetworkReply::NoError ? tr("not a picture")
                                                                   : reply->errorString()));
    showPreview(!image.isNull(), image);
}

void ImageryPane::showPreview(bool fetched, const QImage& image) {
    busy_->setVisible(false);
    QPixmap picture = fetched ? QPixmap::fromImage(image) : QPixmap(noImagePath());
    // Before the first layout the label may be smaller than its minimum, so the minimum is the
    // floor. With room for 220 by 150, a picture of 640 by 480 becomes 200 by 150, while one of
    // 100 by 80 is not enlarged.
    const QSize room = preview_->size().expandedTo(preview_->minimumSize());
    if (picture.width() > room.width() || picture.height() > room.height())
        picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    preview_->setPixmap(picture);
    Q_EMIT previewFinished(fetched);
}

}  // namespace qnd::prefs
