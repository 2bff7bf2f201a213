/*
 * Writes the web panel's pictures to a folder as JPEG files. dumpGauges() walks the table of
 * pictureFiles(), asks the panel for each picture and hands the bytes to saveCustomWebPageImage(),
 * which makes the folder if needed and replaces the file. A failure is logged where it happens and
 * comes back as a status, so one bad picture doesn't stop the rest.
 */
#include "gauges/panel/GaugePictureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <thread>

#include "gauges/panel/currentConditionsView.h"
#include "platform/SafeFile.h"

namespace GaugePictureFiles {

using PanelLayout::GaugePicture;

const std::array<PictureFile, PanelLayout::kPictureCount>& pictureFiles() {
    // Built once, on the first call; the returned reference stays valid until the program ends.
    static const std::array<PictureFile, PanelLayout::kPictureCount> files = {{
        {GaugePicture::WindSpeed, "windspeed.jpg"},
        {GaugePicture::WindRun, "windrun.jpg"},
        {GaugePicture::WindDirection, "winddirection.jpg"},
        {GaugePicture::Barometer, "barometer.jpg"},
        {GaugePicture::CloudBase, "cloudbase.jpg"},
        {GaugePicture::OutsideTemp, "tempout.jpg"},
        {GaugePicture::Dewpoint, "dewpoint.jpg"},
        {GaugePicture::WindChill, "windchill.jpg"},
        {GaugePicture::HeatIndex, "heatindex.jpg"},
        {GaugePicture::OutsideHumidity, "humout.jpg"},
        {GaugePicture::InsideTemp, "tempin.jpg"},
        {GaugePicture::InsideHumidity, "humin.jpg"},
        {GaugePicture::Rain1H, "rain1h.jpg"},
        {GaugePicture::Rain24H, "rain24h.jpg"},
        {GaugePicture::Solar, "solar.jpg"},
        {GaugePicture::UV, "uv.jpg"},
        {GaugePicture::All, "all_dials.jpg"},
        {GaugePicture::AllWithCommsCounts, "all_dialsc.jpg"},
    }};
    return files;
}

namespace {

QString couldNotWrite(const QString& path) {
    return QStringLiteral("***Error*** Couldn't write temporary custom web file. File was: %1.")
        .arg(path);
}

QString filePath(const QString& folder, const QString& fileName) {
    // An empty folder gets no separator, since a leading slash would turn the bare name into a
    // path at the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder + fileName;
    return folder + QLatin1Char('/') + fileName;
}

}  // namespace

qnd::Status saveCustomWebPageImage(const QString& folder, const QString& fileName,
                                   const QByteArray& data, const LogEntry& log) {
    // mkpath also creates missing parent folders. When it fails, nothing is written and the log
    // names the folder, not the picture.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        const QString text =
            QStringLiteral(
                "***Error*** Couldn't make directory for temporary custom web files. Path was: %1")
                .arg(folder);
        log(text);
        return qnd::Status::ioError(text);
    }
    const QString path = filePath(folder, fileName);
    // Checked before the write, because writing no bytes would replace the last good picture with
    // an empty file.
    if (data.isEmpty()) {
        log(couldNotWrite(path));
        return qnd::Status::invalidData(couldNotWrite(path));
    }
    const qnd::Status written = qnd::safefile::writeRegenerated(path, data);
    if (!written.ok()) {
        log(couldNotWrite(path));
        return written;
    }
    return {};
}

qnd::Status dumpGauges(currentConditionsView& panel, const QString& folder, const LogEntry& log,
                       std::chrono::milliseconds pause) {
    qnd::Status first;
    const auto& files = pictureFiles();
    for (size_t i = 0; i < files.size(); ++i) {
        const QString fileName = QString::fromLatin1(files[i].fileName);
        qnd::Status status;
        // Drawing can throw as well as return no data. The exception becomes a status here, so the
        // loop goes on to the next file; its message goes into the status, while the log gets only
        // the usual line.
        try {
            status = saveCustomWebPageImage(folder, fileName, panel.pictureAsJPEG(files[i].picture),
                                            log);
        } catch (const std::exception& e) {
            const QString text = couldNotWrite(filePath(folder, fileName));
            log(text);
            status =
                qnd::Status::invalidData(text + QLatin1Char(' ') + QString::fromUtf8(e.what()));
        }
        // Keeps the earliest failure; later ones are found only in the log.
        if (!status.ok() && first.ok()) first = status;
        // Eighteen files at the default 50 ms mean 17 pauses, 850 ms in all. A zero or negative
        // pause skips the sleep.
        if (i + 1 < files.size() && pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    return first;
}

}  // namespace GaugePictureFiles
