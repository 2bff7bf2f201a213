#pragma once
// JPEG data of an opaque picture, written with the system's JPEG library straight
// from the picture's own pixels.
//
// The web pictures (graphs and gauges) are small and many: the image writer's
// plug-in look-up and its row-by-row copy into packed RGB cost about a fifth of the
// encoding. This hands the 32-bit rows to the library as they are, with the settings
// the image writer uses (baseline, standard tables scaled to the quality, 4:2:0,
// density in dots per inch), so the bytes are the image writer's bytes.
//
// Thread-safety: reentrant; each call has its own encoder.

#include <QByteArray>
#include <QImage>

namespace picturejpeg {

/// The JPEG data of `image` at `quality` (0 to 100); empty when the encoder fails.
/// Any format is taken; a picture that is not opaque 32-bit is converted first.
QByteArray encode(const QImage& image, int quality);

}  // namespace picturejpeg
