#pragma once
// Everything one drawing of a custom graph reads of its view, as one plain value.
// The view keeps it under its lock and each drawing takes a copy, so the editor
// changing a setting on the main thread never tears a drawing on another thread.
//
// Thread-safety: a plain value.

#include <QColor>
#include <QString>
#include <array>
#include <vector>

#include "store/DataTypeCode.h"

struct CustomGraphSettings {
    int type = 0;    ///< type_menu, 0 to 10
    int period = 0;  ///< period_menu
    /// series1_menu to series3_menu: positions in the series list (0 none).
    std::array<int, 3> series{0, 0, 0};
    /// drawing_style_menu1 to 3: 0 line, 1 dashed, 2 dotted, above 2 filled.
    std::array<int, 3> styles{0, 0, 0};
    std::array<float, 3> lineWidths{0.0f, 0.0f, 0.0f};
    std::array<bool, 3> shadows{false, false, false};
    std::array<QColor, 3> colours{QColor::fromRgbF(1.0f, 0.0f, 0.0f),
                                  QColor::fromRgbF(0.0f, 0.0f, 1.0f),
                                  QColor::fromRgbF(0.0f, 1.0f, 0.0f)};
    QColor background = QColor::fromRgbF(1.0f, 1.0f, 1.0f);
    float shadowAngle = 0.0f;    ///< radians
    float lightDistance = 0.0f;  ///< points
    bool useGradients = false;
    int webWidth = 0;
    int webHeight = 0;
    QString name;  ///< the graph's title
    /// The editor's series list: the code and display name of each position.
    std::vector<DataTypeCode> seriesCodes;
    std::vector<QString> seriesNames;
    int scrollIndex = 0;    ///< minutes before the newest stored minute
    bool resizing = false;  ///< a live resize is in progress

    /// The code of a series position; 0 ("None") past the end of the list.
    DataTypeCode codeAt(int position) const {
        if (position < 0 || static_cast<size_t>(position) >= seriesCodes.size()) return 0;
        return seriesCodes[static_cast<size_t>(position)];
    }
    /// The display name of a series position; empty past the end of the list.
    QString nameAt(int position) const {
        if (position < 0 || static_cast<size_t>(position) >= seriesNames.size()) return {};
        return seriesNames[static_cast<size_t>(position)];
    }
};
