/*
 * Runs the banner from the host's calls. Start-up registers the settings, asks for regular
 * updates, then loads the model and makes the window. Each update refreshes the live items and,
 * once the chosen period has passed, has the banner rendered, written to the web output folder
 * and, if wanted, handed to the upload. Calls that arrive before start-up find no model and do
 * nothing or give an error.
 */
#include "plugins/stripcomposer/StripComposer.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QtDebug>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SettingsCatalogue.h"
#include "plugins/api/AppPlugInManagerAPI.h"
#include "plugins/stripcomposer/BannerImage.h"
#include "plugins/stripcomposer/BannerModel.h"
#include "plugins/stripcomposer/window/StripComposerWindow.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("StripComposer", text);
}

// Also the finest step of the generation period, which is only checked at these updates.
constexpr float kUpdateSeconds = 10.0f;

/// Writes the whole file or leaves the old one in place.
qnd::Status writeBanner(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // The steps run in this order and stop at the first failure. Without a successful commit()
    // QSaveFile discards its temporary file, and the old banner stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return qnd::Status::ioError(file.errorString());
    }
    return qnd::Status::success();
}

}  // namespace

StripComposer::StripComposer() : StripComposer(Options{}) {}

StripComposer::StripComposer(Options options) : options_(std::move(options)) {
    // Fills in the standard window, so the later calls to makeWindow need no check of their own.
    if (!options_.makeWindow) {
        options_.makeWindow = [](StripComposer& plugIn) -> std::unique_ptr<StripComposerView> {
            return std::make_unique<StripComposerWindow>(plugIn);
        };
    }
}

// Defined here because the header only declares BannerModel, and the unique_ptr needs the full
// type to delete it.
StripComposer::~StripComposer() = default;

QString StripComposer::name() const {
    return tr("Strip Composer");
}

qnd::Defaults& StripComposer::defaults() const {
    return options_.defaults ? *options_.defaults : qnd::Defaults::standard();
}

double StripComposer::now() const {
    return (options_.clock ? *options_.clock : qnd::Clock::shared()).now();
}

QString StripComposer::getStripComposerPath() {
    const QString path = qnd::paths::dataFolder() + QStringLiteral("/StripComposerData");
    if (!qnd::paths::makeFolder(path)) {
        qWarning().noquote() << "Strip Composer: couldn't make the folder" << path;
        return {};
    }
    // The slash is part of the result, since the model expects a folder that ends in one.
    return path + QLatin1Char('/');
}

void StripComposer::initWithQND(AppPlugInManagerAPI* host) {
    namespace s = qnd::setting;
    defaults().registerDefaults({
        {s::StripComposerMinutesForGeneration.name(), QStringLiteral("5")},
        {s::StripComposerFTPUpload.name(), QStringLiteral("NO")},
        {s::StripComposerOutputFormat.name(), QStringLiteral("1")},
    });
    host_ = host;
    host->logString(tr("Strip Composer initialising."));
    host->requestUpdates(this, kUpdateSeconds);
    // Counting starts now, so the first banner comes after a full period and not at the first
    // update.
    lastTimeRun_ = now();

    QString folder = options_.folder;
    if (folder.isEmpty()) {
        folder = getStripComposerPath();
    } else if (!qnd::paths::makeFolder(folder)) {
        qWarning().noquote() << "Strip Composer: couldn't make the folder" << folder;
        // An empty folder tells the model to read and write nothing; the plug-in still starts.
        folder.clear();
    }
    model_ = std::make_unique<BannerModel>(host, folder);
    // Loaded before the window is made, so the window finds the items in place.
    model_->load();
    // Made at start, so the banner is ready for unattended work; shown from the menu.
    window_ = options_.makeWindow(*this);
}

void StripComposer::selectedFromMenu() {
    if (!model_) return;
    if (!window_) window_ = options_.makeWindow(*this);
    window_->show();
}

void StripComposer::update() {
    if (!model_) return;
    // Refreshed first, so a banner generated in the same call shows the current values.
    model_->update();
    checkForSaveAndUpload();
}

void StripComposer::quit() {
    if (!model_) return;
    (void)model_->save();
    // Closed and gone now: the plug-in itself lives until the library is unloaded,
    // after the application object, when no widget may be destroyed any more.
    if (window_) window_->close();
    window_.reset();
}

void StripComposer::resetUploadTimer() {
    lastTimeRun_ = now();
}

void StripComposer::checkForSaveAndUpload() {
    const int minutes = defaults().get(qnd::setting::StripComposerMinutesForGeneration);
    const double t = now();
    // With 5 minutes the limit is 300 seconds and must be exceeded: an update at exactly 300 waits
    // for the next one. With 0, any time passed is enough.
    if (t - lastTimeRun_ > minutes * 60.0) {
        // Set before the attempt, whatever its outcome, so a failure is tried again after a full
        // period and not at every update.
        lastTimeRun_ = t;
        (void)saveForUpload();
    }
}

qnd::Status StripComposer::saveForUpload() {
    if (!model_ || !host_) return qnd::Status::ioError(QStringLiteral("not started"));
    const int format = defaults().get(qnd::setting::StripComposerOutputFormat);
    // Must come before render(): it makes the editor hand over what is being typed, which the
    // picture would otherwise lack. It also ends the user's editing, which is why typing can put
    // off the next banner through resetUploadTimer().
    model_->stopEditingOnAllViews();
    const qnd::Result<BannerImage::Encoded> encoded = BannerImage::encode(model_->render(), format);
    if (!encoded.ok()) {
        host_->logString(tr("Strip Composer: %1").arg(encoded.status.message()));
        return encoded.status;
    }
    const std::optional<QString> folder = host_->customWebOutputPath();
    if (!folder) {
        return qnd::Status::ioError(QStringLiteral("no custom web output folder"));  // host logged
    }
    // The file name is joined on directly, with no separator added.
    const QString path = *folder + encoded.value.fileName;
    const qnd::Status written = writeBanner(path, encoded.value.bytes);
    if (!written.ok()) {
        // The upload would announce a banner that is not there: nothing is queued.
        host_->logString(tr("Strip Composer: The banner could not be written to %1 (%2). It "
                            "was not uploaded.")
                             .arg(path, written.message()));
        return written;
    }
    // Reached only once the file is in place. Success means the banner was written; it says
    // nothing about how the upload ends.
    if (defaults().get(qnd::setting::StripComposerFTPUpload)) {
        host_->FTPUsingCustomWebSettings(path);
    }
    return qnd::Status::success();
}
