#pragma once
// The work done on FFmpeg's libraries (the daily movie's file, the FFmpeg camera
// source) is built into a library of its own, lib/qnd2/libqnd_ffmpeg.so, that programs
// load at its first use: FFmpeg and the scores of libraries it brings would
// otherwise take memory for the whole life of a program that may never write a
// movie or read a camera. This is what that library hands over: one table, asked
// for through its one exported function.
//
// Thread-safety: the table is constant; each function is as thread-safe as the
// one it stands for.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <memory>

#include "platform/Status.h"
#include "platform/capture/CaptureSource.h"
#include "platform/capture/CaptureTrace.h"
#include "platform/movie/MovieWriter.h"

namespace qnd::ffmpeg {

/// Raised whenever the table changes; a library of another version is refused.
inline constexpr int kModuleVersion = 1;

struct ModuleTable {
    int version = 0;
    /// qnd::movie::readFacts and appendFrame, done.
    Result<movie::MovieFacts> (*readFacts)(const QString& moviePath) = nullptr;
    Status (*appendFrame)(const QString& moviePath, const QImage& picture, const QDateTime& created,
                          const QString& workFolder) = nullptr;
    /// A new FFmpeg camera source that writes its lines to `trace`.
    std::unique_ptr<capture::CaptureSource> (*makeCameraSource)(capture::Trace trace) = nullptr;
};

/// The exported function's name.
inline constexpr const char* kModuleEntry = "qnd_ffmpeg_module";

}  // namespace qnd::ffmpeg
