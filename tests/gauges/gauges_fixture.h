#pragma once
// Helpers of the gauge tests: drawing into an image the way the panel will, looking
// at pixels, a string table of one entry, and comparing a drawing with a committed
// reference picture.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QTranslator>
#include <functional>

#include "gauges/panel/GaugeCanvas.h"

namespace gaugetest {

/// Draws with `paint` on a white image showing the panel rectangle `view` (y up).
QImage render(const QRectF& view, const std::function<void(GaugeCanvas&)>& paint);

/// The image pixel of a panel point of `view` (y up).
QColor pixelAt(const QImage& image, const QRectF& view, QPointF point);

bool isBlue(const QColor& c);   ///< clearly blue, also half-covered by a thin line
bool isRed(const QColor& c);    ///< clearly red, also half-covered by a thin line
bool isWhite(const QColor& c);  ///< untouched background
bool isInk(const QColor& c);    ///< clearly darker than white: text, lines, shadow

/// Counts the pixels inside `area` (panel points of `view`) that `test` accepts.
int countPixels(const QImage& image, const QRectF& view, const QRectF& area,
                const std::function<bool(const QColor&)>& test);

/// A string table that knows one text of the program's table.
class OneEntryTable : public QTranslator {
public:
    OneEntryTable(const char* key, QString text) : key_(key), text_(std::move(text)) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr,
                      int = -1) const override;

private:
    QByteArray key_;
    QString text_;
};

/// Installs a table for the lifetime of the guard.
class InstalledTable {
public:
    explicit InstalledTable(QTranslator& table);
    ~InstalledTable();
    InstalledTable(const InstalledTable&) = delete;
    InstalledTable& operator=(const InstalledTable&) = delete;

private:
    QTranslator& table_;
};

/// Compares `image` with tests/gauges/reference/<name>.png: a pixel matches when no
/// channel differs by more than 40; at most 0.3 % of the pixels may miss (text
/// rasterising varies a little between font library builds). With
/// QND_UPDATE_REFERENCES=1 the reference is written instead. On a mismatch the
/// drawing is saved as gauges-actual-<name>.png in the working folder.
::testing::AssertionResult matchesReference(const QImage& image, const QString& name);

}  // namespace gaugetest
