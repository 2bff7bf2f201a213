#pragma once
// The gauge pictures of the custom web pages: the eighteen JPEG files the
// controller writes from the web panel into a folder, and the saving of one
// picture file. Each file is replaced atomically, so a page never links half a
// picture (but not synced to the disk: every run draws it again); a folder that
// cannot be made or a file that cannot be written is logged and that picture
// skipped.
//
// Thread-safety: runs on its caller's thread (the custom web pages thread); the
// panel's pictures are safe to ask from any thread.

#include <QByteArray>
#include <QString>
#include <array>
#include <chrono>
#include <functional>

#include "gauges/panel/PanelLayout.h"
#include "platform/Status.h"

class currentConditionsView;

namespace GaugePictureFiles {

struct PictureFile {
    PanelLayout::GaugePicture picture;
    const char* fileName;
};

/// The pictures in the order they are written, with their file names.
const std::array<PictureFile, PanelLayout::kPictureCount>& pictureFiles();

/// A line for the program's log.
using LogEntry = std::function<void(const QString& text)>;

/// Saves one picture as `folder` + `fileName`, creating the folder when missing. A
/// separator is put between the two when the folder does not end with one.
/// Empty `data` (a picture that could not be encoded) is not written: the file
/// keeps its last picture. Failures are logged and returned.
qnd::Status saveCustomWebPageImage(const QString& folder, const QString& fileName,
                                   const QByteArray& data, const LogEntry& log);

/// Writes every picture of `panel` into `folder` (dumpGauges), pausing `pause`
/// after each file but the last to leave the processor to others. A picture whose
/// drawing fails is logged and skipped like a file that cannot be written. Returns
/// the first failure, or success when all eighteen were written.
qnd::Status dumpGauges(currentConditionsView& panel, const QString& folder, const LogEntry& log,
                       std::chrono::milliseconds pause = std::chrono::milliseconds(50));

}  // namespace GaugePictureFiles
