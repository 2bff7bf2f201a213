#include "platform/movie/MovieFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/ffmpeg/FfmpegHandles.h"
#include "platform/movie/MovieWorkFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace qnd::movie {

namespace {

// The frames are stored with one fixed quantiser rather than a bit rate, so a
// busy picture costs bytes instead of sharpness. QuickTime's codec quality 768
// ("high" on its 0 to 1024 scale) looks like MPEG-4's quantiser 4 (1 best, 31
// worst): no blocks in sky gradients, about 20 kB a frame at 640x480.
constexpr int kQuality768Quantiser = 4;
// Every frame a key frame, so any frame can be cut or shown alone.
constexpr int kIntraOnly = 1;
constexpr AVRational kTimeBase{1, kTimeScale};

QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;
using av::Codec;
using av::Frame;
using av::Input;
using av::Packet;
using av::Scaler;

/// An open movie and its one video stream.
struct OpenMovie {
    Input context;
    int stream = -1;
};

Result<OpenMovie> openMovie(const QString& path) {
    if (!QFileInfo::exists(path))
        return {Status::notFound(QStringLiteral("No movie at %1").arg(quoted(path))), {}};
    AVFormatContext* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (const int rc = avformat_open_input(&raw, name.constData(), nullptr, nullptr); rc < 0)
        return {
            Status::invalidData(
                QStringLiteral("Couldn't open the movie %1: %2").arg(quoted(path), av::reason(rc))),
            {}};
    OpenMovie movie{Input(raw), -1};
    // The picture size of MPEG-4 video is known only from its stream header.
    if (const int rc = avformat_find_stream_info(raw, nullptr); rc < 0)
        return {
            Status::invalidData(
                QStringLiteral("Couldn't read the movie %1: %2").arg(quoted(path), av::reason(rc))),
            {}};
    movie.stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (movie.stream < 0 || raw->streams[movie.stream]->codecpar->codec_id != AV_CODEC_ID_MPEG4)
        return {Status::invalidData(
                    QStringLiteral("The movie %1 holds no MPEG-4 video").arg(quoted(path))),
                {}};
    return {Status::success(), std::move(movie)};
}

QDateTime createdTag(const AVDictionary* metadata) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, "creation_time", nullptr, 0);
    if (!entry) return {};
    // "2026-12-15T14:00:30.000000Z": whole seconds are all a movie header keeps.
    return QDateTime::fromString(QString::fromLatin1(entry->value).left(19) + QLatin1Char('Z'),
                                 Qt::ISODate);
}

QByteArray createdText(const QDateTime& created) {
    return created.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z")).toLatin1();
}

/// An encoder for one key frame of the movie's size, set up the same way for every
/// frame of every movie, so that the stream header it makes fits frames made later.
Result<Codec> openEncoder(int width, int height) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return {Status::ioError(QStringLiteral("This system has no MPEG-4 encoder")), {}};
    Codec ctx(avcodec_alloc_context3(codec));
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = kTimeBase;
    ctx->framerate = AVRational{kTimeScale / kFrameDuration, 1};
    ctx->gop_size = kIntraOnly;
    ctx->max_b_frames = 0;
    ctx->codec_tag = MKTAG('m', 'p', '4', 'v');
    ctx->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_BITEXACT;
    ctx->global_quality = FF_QP2LAMBDA * kQuality768Quantiser;
    if (const int rc = avcodec_open2(ctx.get(), codec, nullptr); rc < 0)
        return {Status::ioError(
                    QStringLiteral("Couldn't start the MPEG-4 encoder: %1").arg(av::reason(rc))),
                {}};
    return {Status::success(), std::move(ctx)};
}

/// The picture as a YUV frame of the encoder's size (scaled when it differs).
Result<Frame> toFrame(const QImage& picture, const AVCodecContext& enc, int64_t pts) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    Frame frame(av_frame_alloc());
    frame->format = enc.pix_fmt;
    frame->width = enc.width;
    frame->height = enc.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {Status::ioError(QStringLiteral("Out of memory for a movie frame")), {}};
    // Format_RGB32 is 0xffRRGGBB in native order: B, G, R, A in memory.
    Scaler scaler(sws_getContext(rgb.width(), rgb.height(), AV_PIX_FMT_BGRA, enc.width, enc.height,
                                 enc.pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) return {Status::ioError(QStringLiteral("Couldn't convert a movie frame")), {}};
    const uint8_t* src[] = {rgb.constBits()};
    const int srcStride[] = {static_cast<int>(rgb.bytesPerLine())};
    sws_scale(scaler.get(), src, srcStride, 0, rgb.height(), frame->data, frame->linesize);
    frame->pts = pts;
    frame->pict_type = AV_PICTURE_TYPE_I;
    frame->quality = enc.global_quality;
    return {Status::success(), std::move(frame)};
}

Status writeFailure(const QString& path, int rc) {
    return Status::ioError(
        QStringLiteral("Couldn't write the movie %1: %2").arg(quoted(path), av::reason(rc)));
}

/// Syncs the file's bytes to disk, so that the rename never outruns them.
bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

/// Writes the old movie's frames (when there is one) and the new picture into
/// `workPath`.
Status writeMovie(const QString& workPath, OpenMovie* old, const QImage& picture,
                  const QDateTime& created) {
    const AVCodecParameters* oldPar = old ? old->context->streams[old->stream]->codecpar : nullptr;
    const int width = oldPar ? oldPar->width : picture.width() & ~1;
    const int height = oldPar ? oldPar->height : picture.height() & ~1;
    if (width < 2 || height < 2)
        return Status::invalidData(QStringLiteral("A picture of %1x%2 is too small for a movie")
                                       .arg(picture.width())
                                       .arg(picture.height()));
    Result<Codec> encoder = openEncoder(width, height);
    if (!encoder.ok()) return encoder.status;

    AVFormatContext* raw = nullptr;
    const QByteArray name = QFile::encodeName(workPath);
    if (const int rc = avformat_alloc_output_context2(&raw, nullptr, "mov", name.constData());
        rc < 0)
        return writeFailure(workPath, rc);
    Output out(raw);
    AVStream* stream = avformat_new_stream(raw, nullptr);
    if (!stream) return writeFailure(workPath, AVERROR(ENOMEM));
    stream->time_base = kTimeBase;
    if (oldPar) {
        avcodec_parameters_copy(stream->codecpar, oldPar);
    } else {
        avcodec_parameters_from_context(stream->codecpar, encoder.value.get());
    }
    stream->codecpar->codec_tag = MKTAG('m', 'p', '4', 'v');
    const QDateTime tag = old ? createdTag(old->context->metadata) : created;
    if (tag.isValid())
        av_dict_set(&raw->metadata, "creation_time", createdText(tag).constData(), 0);

    if (const int rc = avio_open(&raw->pb, name.constData(), AVIO_FLAG_WRITE); rc < 0)
        return writeFailure(workPath, rc);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    // Without it the muxer raises a time scale below 10000 to a multiple of it.
    av_dict_set_int(&options, "video_track_timescale", kTimeScale, 0);
    const int headerRc = avformat_write_header(raw, &options);
    av_dict_free(&options);
    if (headerRc < 0) return writeFailure(workPath, headerRc);

    Packet packet(av_packet_alloc());
    int64_t frames = 0;
    if (old) {
        const AVRational oldBase = old->context->streams[old->stream]->time_base;
        while (av_read_frame(old->context.get(), packet.get()) >= 0) {
            if (packet->stream_index == old->stream) {
                packet->stream_index = 0;
                packet->pos = -1;
                av_packet_rescale_ts(packet.get(), oldBase, stream->time_base);
                if (const int rc = av_write_frame(raw, packet.get()); rc < 0)
                    return writeFailure(workPath, rc);
                ++frames;
            }
            av_packet_unref(packet.get());
        }
    }

    Result<Frame> frame = toFrame(picture, *encoder.value, frames * kFrameDuration);
    if (!frame.ok()) return frame.status;
    AVCodecContext* enc = encoder.value.get();
    if (const int rc = avcodec_send_frame(enc, frame.value.get()); rc < 0)
        return writeFailure(workPath, rc);
    if (const int rc = avcodec_send_frame(enc, nullptr); rc < 0) return writeFailure(workPath, rc);
    int written = 0;
    while (avcodec_receive_packet(enc, packet.get()) == 0) {
        packet->stream_index = 0;
        packet->pts = packet->dts = frames * kFrameDuration;
        packet->duration = kFrameDuration;
        packet->flags |= AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(packet.get(), kTimeBase, stream->time_base);
        if (const int rc = av_write_frame(raw, packet.get()); rc < 0)
            return writeFailure(workPath, rc);
        av_packet_unref(packet.get());
        ++written;
    }
    if (written != 1)
        return Status::ioError(
            QStringLiteral("The MPEG-4 encoder gave %1 frames for one picture").arg(written));
    if (const int rc = av_write_trailer(raw); rc < 0) return writeFailure(workPath, rc);
    // The muxer does not always pass on a write the system refused (a full disk).
    avio_flush(raw->pb);
    if (raw->pb->error < 0) return writeFailure(workPath, raw->pb->error);
    if (const int rc = avio_closep(&raw->pb); rc < 0) return writeFailure(workPath, rc);
    return Status::success();
}

/// FFmpeg's notes on every rewrite ("Starting second pass ...") would fill the
/// console every capture; its warnings and errors still come through.
void quietenLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
    });
}

}  // namespace

Result<MovieFacts> readFactsWithFfmpeg(const QString& moviePath) {
    quietenLibraries();
    Result<OpenMovie> movie = openMovie(moviePath);
    if (!movie.ok()) return {movie.status, {}};
    AVFormatContext* ctx = movie.value.context.get();
    const AVCodecParameters* par = ctx->streams[movie.value.stream]->codecpar;
    MovieFacts facts;
    facts.width = par->width;
    facts.height = par->height;
    facts.created = createdTag(ctx->metadata);
    Packet packet(av_packet_alloc());
    while (av_read_frame(ctx, packet.get()) >= 0) {
        if (packet->stream_index == movie.value.stream) ++facts.frames;
        av_packet_unref(packet.get());
    }
    return {Status::success(), facts};
}

Status appendFrameWithFfmpeg(const QString& moviePath, const QImage& picture,
                             const QDateTime& created, const QString& workFolder) {
    quietenLibraries();
    if (picture.isNull())
        return Status::invalidData(
            QStringLiteral("No picture to add to the movie %1").arg(quoted(moviePath)));
    std::unique_ptr<OpenMovie> old;
    if (QFileInfo::exists(moviePath)) {
        Result<OpenMovie> opened = openMovie(moviePath);
        if (!opened.ok()) return opened.status;
        old = std::make_unique<OpenMovie>(std::move(opened.value));
    }

    QTemporaryFile work(QDir(workFolder).filePath(QLatin1String(kWorkPattern)));
    if (!work.open())
        return Status::ioError(QStringLiteral("Couldn't make a work file in %1: %2")
                                   .arg(quoted(workFolder), work.errorString()));
    const QString workPath = work.fileName();
    work.close();

    if (Status status = writeMovie(workPath, old.get(), picture, created); !status.ok())
        return status;
    old.reset();
    // A work file is private to its owner; the movie is read by the web server.
    work.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (!syncFile(workPath))
        return Status::ioError(QStringLiteral("Couldn't write the movie %1: %2")
                                   .arg(quoted(workPath), qt_error_string(errno)));
    if (std::rename(QFile::encodeName(workPath).constData(),
                    QFile::encodeName(moviePath).constData()) != 0)
        return Status::ioError(
            QStringLiteral("Couldn't rename %1 to %2: %3")
                .arg(quoted(workPath), quoted(moviePath), qt_error_string(errno)));
    work.setAutoRemove(false);
    return Status::success();
}

}  // namespace qnd::movie
