/*
 * Encodes a picture as JPEG data in memory. encode makes sure of opaque 32-bit rows and owns the
 * objects that have destructors, then compress runs the JPEG library over those rows into the
 * Output buffer. An error in the library jumps from onError to the setjmp in compress, which
 * passes the error text back and returns false, and encode then logs it and answers an empty
 * array.
 */
#include "gauges/jpeg/JpegWriter.h"

#include <QLoggingCategory>
#include <QtGlobal>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// The JPEG library's header wants the standard I/O types declared first.
#include <jpeglib.h>

namespace picturejpeg {

namespace {

Q_LOGGING_CATEGORY(lcPictureJpeg, "qnd.pictures")

/// The library's errors come back here instead of ending the program.
struct ErrorTrap {
    // Must stay the first member: cinfo->err points at this manager, and onError casts that
    // pointer back to the whole ErrorTrap.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void onError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->back, 1);
}

void onMessage(j_common_ptr) {}

/// The library's own output buffer, handed back whatever happens.
struct Output {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~Output() { std::free(data); }
};

/// Holds nothing the longjmp could skip the destructor of: every object with one
/// lives in the caller.
bool compress(const QImage& image, int quality, Output& output, char* message) {
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = onError;
    trap.manager.output_message = onMessage;
    if (setjmp(trap.back)) {
        (*cinfo.err->format_message)(reinterpret_cast<j_common_ptr>(&cinfo), message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // With a null pointer and size 0 the library allocates the buffer itself; data and size are
    // final after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &output.data, &output.size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width());
    cinfo.image_height = static_cast<JDIMENSION>(image.height());
    cinfo.input_components = 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Format_RGB32 is a 32-bit word 0xffRRGGBB, so a little-endian machine stores its bytes as B,
    // G, R, filler.
    cinfo.in_color_space = JCS_EXT_BGRX;
#else
    cinfo.in_color_space = JCS_EXT_XRGB;
#endif
    // Needs in_color_space set before it, and resets the density, so the density lines must
    // follow. 3780 dots per metre become 96 per inch.
    jpeg_set_defaults(&cinfo);
    cinfo.density_unit = 1;  // dots per inch
    cinfo.X_density = static_cast<UINT16>(qRound(image.dotsPerMeterX() * 2.54 / 100.0));
    cinfo.Y_density = static_cast<UINT16>(qRound(image.dotsPerMeterY() * 2.54 / 100.0));
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(
            image.constScanLine(static_cast<int>(cinfo.next_scanline))));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

QByteArray encode(const QImage& image, int quality) {
    if (image.isNull()) return {};
    const QImage opaque = image.format() == QImage::Format_RGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    Output output;
    char message[JMSG_LENGTH_MAX] = {};
    if (!compress(opaque, std::clamp(quality, 0, 100), output, message)) {
        qCWarning(lcPictureJpeg).noquote()
            << "A web picture could not be written as JPEG:" << QString::fromLocal8Bit(message);
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(output.data),
                      static_cast<qsizetype>(output.size));
}

}  // namespace picturejpeg
