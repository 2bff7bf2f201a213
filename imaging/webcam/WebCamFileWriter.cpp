/*
 * Turns one picture into the JPEG files that the pending requests ask for. save() picks the size
 * boxes, getAsJPEG() fits the picture into a box and has encodeWithinLimit() draw the overlay and
 * encode, and saveFile() stores the bytes in the web folder. The drawing calls share one copy of
 * the overlay settings, so a changed setting shows only after setOverlayAttributes(); the wind
 * units have a refresh of their own, which save() runs first. What save() returns is still open,
 * and that can only be the weather service's request.
 */
#include "imaging/webcam/WebCamFileWriter.h"

#include <QDir>
#include <array>

#include "imaging/webcam/WebCamFilesHost.h"
#include "imaging/webcam/WebCamJpeg.h"
#include "imaging/webcam/WebCamSizes.h"
#include "platform/Defaults.h"
#include "platform/SafeFile.h"
#include "platform/SettingsCatalogue.h"

namespace qnd::webcam {

WebCamFileWriter::WebCamFileWriter(WebCamFilesHost& host, qnd::Defaults& defaults)
    : host_(host), defaults_(defaults), overlay_(readOverlaySettings(defaults)) {}

void WebCamFileWriter::setOverlayAttributes() {
    // The old wind units are carried over the re-read, so after construction they change through
    // refreshWindUnits() alone.
    const int windUnits = overlay_.windUnits;
    overlay_ = readOverlaySettings(defaults_);
    overlay_.windUnits = windUnits;
}

void WebCamFileWriter::refreshWindUnits() {
    overlay_.windUnits = defaults_.get(qnd::setting::winddirectionUnitsMenu);
}

void WebCamFileWriter::addOverlay(QImage& picture, const PictureState& state,
                                  bool weatherServicePending) {
    webcam::addOverlay(picture, host_, overlay_, state, weatherServicePending);
}

QByteArray WebCamFileWriter::getAsJPEG(const QImage& picture, QSize box, bool wantOverlay,
                                       qint64 maxBytes, const PictureState& state,
                                       bool weatherServicePending) {
    const QImage sized = scaledToFit(picture, box);
    if (sized.isNull()) return {};
    // Stays empty when no overlay is wanted, which encodeWithinLimit() tests for. Capturing by
    // reference is sound because the lambda is used up before this method returns.
    std::function<void(QImage&)> decorate;
    if (wantOverlay) {
        decorate = [&](QImage& image) { addOverlay(image, state, weatherServicePending); };
    }
    const LimitedJpeg jpeg = encodeWithinLimit(sized, maxBytes, decorate);
    // With a limit, empty means that the encoder failed or that even 1 × 1 pixel was too big.
    // Without a limit an empty result is not logged.
    if (jpeg.bytes.isEmpty() && maxBytes > 0) {
        host_.do_log_entry(fillFormat(
            tableText(QT_TRANSLATE_NOOP(
                "QND2", "***Error*** Couldn't make a web-cam picture of at most %i bytes.")),
            {QString::number(maxBytes)}));
    } else if (jpeg.halvings > 0) {
        // A 640 × 480 picture halved once is logged as 320x240 instead of 640x480.
        host_.do_log_entry(fillFormat(
            tableText(QT_TRANSLATE_NOOP("QND2",
                                        "Web-cam picture still over %i bytes at the lowest "
                                        "JPEG quality: written at %ix%i instead of %ix%i.")),
            {QString::number(maxBytes), QString::number(jpeg.size.width()),
             QString::number(jpeg.size.height()), QString::number(sized.width()),
             QString::number(sized.height())}));
    }
    return jpeg.bytes;
}

bool WebCamFileWriter::saveFile(const QByteArray& bytes, const QString& name) {
    const QString folder = host_.webFolder();
    // mkpath() also succeeds when the folder exists, so a folder removed between two saves is made
    // again.
    if (!QDir().mkpath(folder)) {
        host_.do_log_entry(fillFormat(
            tableText(QT_TRANSLATE_NOOP(
                "QND2", "***Error*** Couldn't make directory for web-cam file. Path was: %@")),
            {folder + QLatin1Char('/')}));
        return false;
    }
    const QString path = folder + QLatin1Char('/') + name;
    if (!qnd::safefile::writeWhole(path, bytes).ok()) {
        host_.do_log_entry(fillFormat(
            tableText(QT_TRANSLATE_NOOP(
                "QND2", "***Error*** Couldn't write temporary web-cam file. File was: %@")),
            {path}));
        return false;
    }
    return true;
}

SaveRequests WebCamFileWriter::save(const SaveRequests& requests, const QImage& picture,
                                    const PictureState& state) {
    // Comes before the early return, so a call without requests still updates the wind units.
    refreshWindUnits();
    if (!requests.any()) return requests;
    // Without a picture nothing is written; the weather service asks only once,
    // so its request waits for the next save.
    SaveRequests pending;
    pending.weatherService = requests.weatherService;
    if (picture.isNull()) return pending;

    const int mainIndex = defaults_.get(qnd::setting::webCamSizeMenu);
    const int movieIndex = defaults_.get(qnd::setting::WebCamMovieSizeMenu);
    const QSize mainSize = sizeForIndex(mainIndex);
    const QSize movieSize = sizeForIndex(movieIndex);
    // pending is captured by reference: each call draws the layout that the flag calls for at that
    // moment.
    const auto jpeg = [&](QSize box, qint64 limit = 0) {
        return getAsJPEG(picture, box, true, limit, state, pending.weatherService);
    };
    const auto write = [&](const QByteArray& bytes, const QString& name) {
        // Skipping empty bytes leaves the old file in place when an encoding fails.
        if (!bytes.isEmpty()) (void)saveFile(bytes, name);
    };

    if (requests.weatherService) {
        // Drawn while the request is still pending: the weather-service layout.
        const QByteArray bytes = jpeg(mainSize, kWeatherServiceJpegLimit);
        // A failed encoding keeps the request open for the next save. Clearing the flag also
        // switches the jpeg() calls below to the full weather layout.
        if (!bytes.isEmpty()) {
            pending.weatherService = false;
            write(bytes, QStringLiteral("image.jpg"));
        }
    }
    if (requests.movie) {
        const QByteArray forMovie = jpeg(movieSize);
        write(forMovie, QStringLiteral("webcamForMovie.jpg"));
        // Equal sizes would give the same picture, so a second encoding is spared.
        write(mainSize == movieSize ? forMovie : jpeg(mainSize),
              QStringLiteral("webcamForPicture.jpg"));
    }
    if (requests.simpleWeb || requests.customWeb) {
        write(jpeg(mainSize), QStringLiteral("webcam.jpg"));
        if (requests.customWeb) {
            struct Custom {
                QSize box;
                bool wanted;
            };
            const std::array<Custom, 4> sizes{{
                {{320, 240}, host_.needWebCam320()},
                {{640, 480}, host_.needWebCam640()},
                {{800, 600}, host_.needWebCam800()},
                {{1280, 1024}, host_.needWebCam1280()},
            }};
            for (const Custom& c : sizes) {
                if (!c.wanted) continue;
                // The box names the file, not the fitted picture: 1280 × 1024 fits into 800 × 600
                // as 750 × 600 and is still webcam800.jpg.
                write(jpeg(c.box), fillFormat(tableText(QT_TRANSLATE_NOOP("QND2", "webcam%i.jpg")),
                                              {QString::number(c.box.width())}));
            }
        }
    }
    return pending;
}

}  // namespace qnd::webcam
