/*
 * Reads a camera on a capture thread and hands scaled 32-bit pictures to the sink. open() builds a
 * Session, first its input and then its decoder, and starts run() only once both stand. run()
 * takes each packet through decode(), convert() and deliver(). The main thread steers it by the
 * atomics stop and playing and reads ended; apart from these and the wake-up pair idleMutex and
 * idle, the session's fields belong to the capture thread while it runs. Closing destroys the
 * Session, which joins the thread before freeing what it reads.
 */
#include "platform/capture/FfmpegCaptureSource.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/capture/FfmpegDevices.h"
#include "platform/capture/FrameThinner.h"
#include "platform/ffmpeg/FfmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace qnd::capture {

namespace {

// Long enough to keep the capture thread idle between frames, short enough that a
// stop is seen at once.
constexpr std::chrono::milliseconds kIdleWait{10};
// Bounds how long a thread waiting on a silent FIFO takes to notice a stop: about 50 ms.
constexpr int kPollMilliseconds = 50;
constexpr int kFifoBufferSize = 64 * 1024;

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// avio_context_free() leaves the buffer alone, so it is freed first, and through io->buffer
// because FFmpeg may have replaced the one it was given.
struct IoFree {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using av::Codec;
using av::Frame;
using av::Input;
using av::Packet;
using av::Scaler;
using Io = std::unique_ptr<AVIOContext, IoFree>;

/// The pixel format and range swscale is to read: the JPEG formats are the plain
/// ones at full range (swscale warns about the old names).
std::pair<AVPixelFormat, bool> scalerInput(const AVFrame* frame) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            return {AV_PIX_FMT_YUV420P, true};
        case AV_PIX_FMT_YUVJ422P:
            return {AV_PIX_FMT_YUV422P, true};
        case AV_PIX_FMT_YUVJ444P:
            return {AV_PIX_FMT_YUV444P, true};
        case AV_PIX_FMT_YUVJ440P:
            return {AV_PIX_FMT_YUV440P, true};
        default:
            // Other formats pass unchanged; a frame that does not state its range is read as
            // limited range.
            return {format, frame->color_range == AVCOL_RANGE_JPEG};
    }
}

}  // namespace

/// One open camera and the thread that reads it.
struct FfmpegCaptureSource::Session {
    QSize size;
    FrameSink* sink = nullptr;
    MonotonicClock monotonic;
    // New with each session and starting at minus infinity, so the first frame checked always
    // passes the interval.
    FrameThinner thinner;

    int fifo = -1;  // the FIFO's descriptor, when the camera is one
    Io io;          // reads the FIFO for FFmpeg
    Input input;
    int stream = 0;
    Codec decoder;
    bool intraOnly = false;
    Scaler scaler;

    std::atomic<bool> stop{false};
    std::atomic<bool> playing{false};
    std::atomic<bool> ended{false};
    std::mutex idleMutex;
    std::condition_variable idle;
    std::thread thread;

    // The order matters: the thread uses everything below, so it is joined first; the input reads
    // through io, so it closes before io is freed; and the descriptor goes last. A session whose
    // open failed has no thread and may lack any of the rest, which the resets and the check on
    // fifo allow for.
    ~Session() {
        if (thread.joinable()) {
            {
                // Setting stop under the mutex keeps it from falling between waitIdle()'s check of
                // the flag and its sleep, where the notification would be lost.
                std::lock_guard lock(idleMutex);
                stop = true;
            }
            idle.notify_all();
            thread.join();
        }
        decoder.reset();
        input.reset();
        io.reset();
        if (fifo >= 0) ::close(fifo);
    }

    bool interrupted() const { return stop; }

    static int interruptCallback(void* opaque) {
        return static_cast<const Session*>(opaque)->interrupted() ? 1 : 0;
    }

    /// FFmpeg's read of the FIFO: waits for bytes in short polls, so a writer that
    /// stalls (or never comes) holds the thread only until the next interrupt check.
    static int readFifo(void* opaque, uint8_t* buffer, int size) {
        auto* self = static_cast<Session*>(opaque);
        for (;;) {
            if (self->interrupted()) return AVERROR_EXIT;
            pollfd p{self->fifo, POLLIN, 0};
            const int ready = ::poll(&p, 1, kPollMilliseconds);
            if (ready < 0 && errno != EINTR) return AVERROR(errno);
            // A timeout (0) and an interrupted poll both go round again, past the stop check.
            if (ready <= 0) continue;
            const ssize_t n = ::read(self->fifo, buffer, static_cast<size_t>(size));
            if (n > 0) return static_cast<int>(n);
            if (n == 0) {
                // No writer: the end, once one had been there (before the first
                // writer comes, Linux reports no hang-up).
                if (p.revents & POLLHUP) return AVERROR_EOF;
                continue;
            }
            if (errno != EAGAIN && errno != EINTR) return AVERROR(errno);
        }
    }

    /// Waits up to `limitSeconds` for the FIFO to hold bytes.
    bool firstBytesCame(double limitSeconds) const {
        const double deadline = steadySeconds() + limitSeconds;
        while (steadySeconds() < deadline) {
            pollfd p{fifo, POLLIN, 0};
            if (::poll(&p, 1, kPollMilliseconds) <= 0) continue;
            // Tested before the hang-up: a writer that wrote and left at once reports both, and
            // its bytes still count as a picture stream.
            if (p.revents & POLLIN) return true;
            if (p.revents & (POLLHUP | POLLERR)) return false;  // a writer came and went
        }
        return false;
    }

    Status openFifo(const QString& path, double limitSeconds) {
        // With O_NONBLOCK the open returns even without a writer; a blocking open would hold the
        // main thread until one came.
        fifo = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fifo < 0)
            return Status::ioError(QStringLiteral("Couldn't open the camera %1: %2")
                                       .arg(quoted(path), QString::fromLocal8Bit(strerror(errno))));
        auto* buffer = static_cast<unsigned char*>(av_malloc(kFifoBufferSize));
        // FFmpeg keeps this address for its callbacks, so a Session must not move in memory; it
        // lives on the heap and only the pointer to it changes hands.
        io.reset(avio_alloc_context(buffer, kFifoBufferSize, 0, this, &Session::readFifo, nullptr,
                                    nullptr));
        if (!io) {
            // Without a context nothing else owns the buffer yet.
            av_free(buffer);
            return Status::ioError(QStringLiteral("Out of memory opening the camera"));
        }
        // A FIFO opens at once, writer or not: the camera is there once its first
        // bytes are.
        if (!firstBytesCame(limitSeconds))
            return Status::ioError(QStringLiteral("No picture came from the camera %1 within %2 s")
                                       .arg(quoted(path))
                                       .arg(limitSeconds));
        AVFormatContext* raw = avformat_alloc_context();
        raw->pb = io.get();
        // Tells FFmpeg that pb is the caller's, so closing the input leaves it for the session to
        // free.
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
        raw->interrupt_callback = {&Session::interruptCallback, this};
        const int rc = avformat_open_input(&raw, nullptr, av_find_input_format("mjpeg"), nullptr);
        if (rc < 0)  // avformat_open_input freed the context
            return Status::ioError(QStringLiteral("Couldn't read the camera %1: %2")
                                       .arg(quoted(path), av::reason(rc)));
        input.reset(raw);
        return Status::success();
    }

    Status openDevice(const QString& path) {
        if (Status loaded = loadFfmpegDevices(); !loaded.ok()) return loaded;
        const AVInputFormat* v4l2 = av_find_input_format("video4linux2");
        if (!v4l2)
            return Status::ioError(QStringLiteral("This system's FFmpeg cannot read cameras"));
        const QByteArray name = QFile::encodeName(path);
        const QByteArray videoSize =
            QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        int rc = 0;
        // MJPEG first; a camera that has none gives its raw format.
        for (const char* format : {"mjpeg", static_cast<const char*>(nullptr)}) {
            // Each try needs a new context, since a failed avformat_open_input() frees the one it
            // was given.
            AVFormatContext* raw = avformat_alloc_context();
            raw->interrupt_callback = {&Session::interruptCallback, this};
            // Makes av_read_frame() return EAGAIN when no frame is ready, which run() answers with
            // a short wait in which a stop can wake it.
            raw->flags |= AVFMT_FLAG_NONBLOCK;
            AVDictionary* options = nullptr;
            av_dict_set(&options, "video_size", videoSize.constData(), 0);
            if (format) av_dict_set(&options, "input_format", format, 0);
            rc = avformat_open_input(&raw, name.constData(), v4l2, &options);
            av_dict_free(&options);
            if (rc >= 0) {
                input.reset(raw);
                return Status::success();
            }
        }
        // The reason given is that of the last try, the one without a named format.
        return Status::ioError(
            QStringLiteral("Couldn't open the camera %1: %2").arg(quoted(path), av::reason(rc)));
    }

    Status openDecoder() {
        stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0) return Status::invalidData(QStringLiteral("The camera gives no video"));
        const AVCodecParameters* par = input->streams[stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec)
            return Status::invalidData(
                QStringLiteral("No decoder for the camera's %1 video")
                    .arg(QString::fromLatin1(avcodec_get_name(par->codec_id))));
        decoder.reset(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(decoder.get(), par);
        // One frame out for each frame in, so a dropped packet costs nothing later.
        decoder->thread_count = 1;
        if (const int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0)
            return Status::ioError(
                QStringLiteral("Couldn't start the camera's decoder: %1").arg(av::reason(rc)));
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(par->codec_id);
        // Decides where frames are thinned: before decoding when each packet stands alone, after
        // it otherwise. A codec without a descriptor counts as the second kind.
        intraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
        return Status::success();
    }

    QList<std::pair<QString, QString>> attributes(bool isFifo) const {
        const AVCodecParameters* par = input->streams[stream]->codecpar;
        QList<std::pair<QString, QString>> a;
        a.append({QStringLiteral("Input"),
                  isFifo ? QStringLiteral("mjpeg stream") : QStringLiteral("video4linux2")});
        a.append({QStringLiteral("Codec"), QString::fromLatin1(avcodec_get_name(par->codec_id))});
        // The size may still be unknown here, as no frame has been decoded; the line then leaves
        // it out.
        if (par->width > 0 && par->height > 0)
            a.append({QStringLiteral("DeviceSize"),
                      QStringLiteral("%1x%2").arg(par->width).arg(par->height)});
        if (const char* pix = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format)))
            a.append({QStringLiteral("DevicePixelFormat"), QString::fromLatin1(pix)});
        a.append({QStringLiteral("Width"), QString::number(size.width())});
        a.append({QStringLiteral("Height"), QString::number(size.height())});
        a.append({QStringLiteral("PixelFormat"), QStringLiteral("RGB32")});
        a.append({QStringLiteral("MinimumFrameInterval"),
                  QString::number(CaptureSource::kMinimumFrameInterval)});
        return a;
    }

    // Scales straight into the new image's own memory, so the result stays valid after the decoder
    // reuses the frame. The picture is stretched to the requested size without keeping its
    // proportions: 640x480 asked for as 320x320 is halved across but only cut by a third down. A
    // null image means there is nothing to deliver.
    QImage convert(const AVFrame* frame) {
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull() || frame->width <= 0 || frame->height <= 0) return {};
        const auto [format, fullRange] = scalerInput(frame);
        // The old context is handed over with release() because the call either returns it, when
        // sizes and format are unchanged, or frees it and makes another. Keeping ownership here
        // would free it twice.
        scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height, format,
                                          size.width(), size.height(), AV_PIX_FMT_RGB32,
                                          SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler) return {};
        const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        // Set for each frame, since the range can differ while the context stays the same. The
        // output is full range; brightness 0 and contrast and saturation 1 << 16 (1.0 in 16.16
        // fixed point) leave the picture as it is.
        sws_setColorspaceDetails(scaler.get(), coefficients, fullRange ? 1 : 0, coefficients, 1, 0,
                                 1 << 16, 1 << 16);
        uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
        return image;
    }

    /// The thinning and the sink's consent, in that order: the time of a frame the
    /// sink refuses still counts as the last accepted one.
    bool takeFrameNow() { return thinner.accept(monotonic()) && sink->acceptsFrames(); }

    void deliver(const AVFrame* frame) {
        QImage image = convert(frame);
        if (!image.isNull()) sink->frameArrived(std::move(image));
    }

    void decode(const AVPacket* packet, AVFrame* frame) {
        if (avcodec_send_packet(decoder.get(), packet) < 0) return;  // a damaged frame
        // A packet may yield no frame or several, so the decoder is emptied before the next packet
        // is sent.
        while (avcodec_receive_frame(decoder.get(), frame) == 0) {
            // Frames that need their predecessors are all decoded, and thinned here.
            if (intraOnly || takeFrameNow()) deliver(frame);
            av_frame_unref(frame);
        }
    }

    void waitIdle() {
        std::unique_lock lock(idleMutex);
        // Returns after kIdleWait, or as soon as the destructor sets stop and notifies.
        idle.wait_for(lock, kIdleWait, [this] { return stop.load(); });
    }

    // The body of the capture thread. It reads until stop is set or the input fails, and keeps
    // reading while paused so that old frames do not pile up in the device.
    void run() {
        Packet packet(av_packet_alloc());
        Frame frame(av_frame_alloc());
        while (!stop) {
            const int rc = av_read_frame(input.get(), packet.get());
            if (rc == AVERROR(EAGAIN)) {
                waitIdle();
                continue;
            }
            // The end of the stream, a lost device and an interrupted read all leave here; nothing
            // reopens the input, so a new open() is needed.
            if (rc < 0) break;
            if (packet->stream_index == stream && playing) {
                // takeFrameNow() must run once per frame, here or in decode(), never in both: a
                // pass restarts the interval, so a second call right after it would refuse the
                // same frame. At 25 frames a second, frames at 0 and 0.12 s pass, and those at
                // 0.04 and 0.08 s are dropped, being less than 0.1 s after the first.
                if (!intraOnly || takeFrameNow()) decode(packet.get(), frame.get());
            }
            // Done for skipped packets too, as each read hands over a new reference to the data.
            av_packet_unref(packet.get());
        }
        ended = true;
    }
};

FfmpegCaptureSource::FfmpegCaptureSource(Trace trace, MonotonicClock monotonic)
    : trace_(std::move(trace)), monotonic_(monotonic ? std::move(monotonic) : steadySeconds) {
    // The log level is shared by the whole process, so it is set once, and only ever lowered: a
    // quieter level chosen elsewhere stays.
    static std::once_flag registered;
    std::call_once(registered, [] {
        if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    });
}

// Uses close() rather than release(), so destruction writes no trace line.
FfmpegCaptureSource::~FfmpegCaptureSource() {
    close();
}

// The previous camera is released before the arguments are checked, so a failed open leaves no
// camera open.
Status FfmpegCaptureSource::open(const QString& uniqueId, QSize size, FrameSink* sink) {
    release();
    const auto fail = [this](Status status) {
        if (trace_) trace_(QString::fromLatin1(kOpenFailedLine));
        return status;
    };
    if (!sink || size.isEmpty())
        return fail(
            Status::invalidData(QStringLiteral("No picture size or receiver for the camera")));

    // Only a device node or a FIFO is a camera; anything else a stale setting names
    // (a regular file, a folder) is no camera at all.
    struct stat info {};
    const QByteArray path = QFile::encodeName(uniqueId);
    if (uniqueId.isEmpty() || ::stat(path.constData(), &info) != 0 ||
        !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)))
        return fail(Status::notFound(QStringLiteral("No camera %1").arg(quoted(uniqueId))));
    const bool isFifo = S_ISFIFO(info.st_mode);

    // Kept local until everything has succeeded: on failure its destructor closes whatever was
    // opened, and isOpen() stays false.
    auto session = std::make_unique<Session>();
    session->size = size;
    session->sink = sink;
    session->monotonic = monotonic_;
    Status status =
        isFifo ? session->openFifo(uniqueId, fifoOpenSeconds_) : session->openDevice(uniqueId);
    if (status.ok()) status = session->openDecoder();
    if (!status.ok()) return fail(status);

    // Traced before the thread starts, while the input can still be read here without a race.
    if (trace_) {
        trace_(QString::fromLatin1(kAcquiredLine));
        trace_(cameraAttributesLine(session->attributes(isFifo)));
    }
    // The raw pointer stays valid when the unique_ptr moves, and ~Session joins the thread before
    // the object goes.
    session->thread = std::thread([s = session.get()] { s->run(); });
    session_ = std::move(session);
    return Status::success();
}

// Stays true after the stream has ended; streamEnded() tells the two apart.
bool FfmpegCaptureSource::isOpen() const {
    return session_ != nullptr;
}

void FfmpegCaptureSource::play() {
    if (session_) session_->playing = true;
}

// Only sets a flag: a frame already past the check in run() may still reach the sink after this
// returns.
void FfmpegCaptureSource::pause() {
    if (session_) session_->playing = false;
}

void FfmpegCaptureSource::release() {
    if (!session_) return;
    close();
    if (trace_) trace_(QString::fromLatin1(kReleasedLine));
}

// Waits for the capture thread, so no sink call follows it. For the same reason the sink must not
// block on the main thread inside frameArrived(), or both would wait forever.
void FfmpegCaptureSource::close() {
    session_.reset();
}

bool FfmpegCaptureSource::streamEnded() const {
    return session_ && session_->ended;
}

}  // namespace qnd::capture
