#pragma once
// One custom graph's definition as the custom graphs file keeps it: one dictionary
// of the file's top-level array.
//
// Reading is lenient, because the file may have been edited or written by older
// versions: every number and truth value is read whatever its stored type (an
// integer key holding a real is truncated toward zero, a boolean read as a number is
// 0 or 1, a number read as a truth value is true when it is not 0), a missing key
// reads as 0, false or empty text, and a stored window width or height of 0 reads
// as the default frame's. Keys this version does not know are kept and written back.
//
// Writing gives every key its own property-list type: integers, reals (the values
// are single precision and written as the reals they equal), booleans and strings.
//
// Thread-safety: a plain value.

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

namespace customgraphs {

/// A colour as four components from 0 to 1 in calibrated RGB.
struct GraphColour {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    friend bool operator==(const GraphColour&, const GraphColour&) = default;
};

/// An editor window's frame in screen coordinates (origin at the bottom left).
struct GraphFrame {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    friend bool operator==(const GraphFrame&, const GraphFrame&) = default;
};

inline constexpr float kDefaultWindowWidth = 840.0f;
inline constexpr float kDefaultWindowHeight = 659.0f;

struct CustomGraphRecord {
    qint64 unique_id = 0;
    QString graph_name;
    QString web_tag;
    int type_menu = 0;
    int period_menu = 0;
    int series1_menu = 0;
    int series2_menu = 0;
    int series3_menu = 0;
    int drawing_style_menu1 = 0;
    int drawing_style_menu2 = 0;
    int drawing_style_menu3 = 0;
    float drawing_width1 = 0.0f;
    float drawing_width2 = 0.0f;
    float drawing_width3 = 0.0f;
    bool drawing_shadow1 = false;
    bool drawing_shadow2 = false;
    bool drawing_shadow3 = false;
    GraphColour series1colour;
    GraphColour series2colour;
    GraphColour series3colour;
    GraphColour background_colour;
    bool use_gradients = false;
    float shadow_angle = 0.0f;
    float light_distance = 0.0f;
    int web_width = 0;
    int web_height = 0;
    GraphFrame window;  ///< window_orig_x, window_orig_y, window_width, window_height
    bool disclosure_open = false;
    bool window_open = false;

    /// Keys of the stored dictionary that are none of the above, kept as they were.
    QVariantMap other_keys;

    /// A new graph with the defaults every new graph starts from.
    static CustomGraphRecord withDefaults(qint64 id, const QString& name, const QString& tag);

    /// Reads a stored dictionary leniently (see above).
    static CustomGraphRecord fromPropertyList(const QVariantMap& dictionary);
    /// The dictionary to store, with every key of the record in its own type.
    QVariantMap toPropertyList() const;

    friend bool operator==(const CustomGraphRecord&, const CustomGraphRecord&) = default;
};

/// The number of keys a stored record holds.
inline constexpr int kCustomGraphRecordKeyCount = 44;

}  // namespace customgraphs
