/*
 * Turns a graph type into its plotter and answers the menu questions of types 1 to 10. Series
 * positions go straight to the pass's or caller's settings for a name or code, while period titles
 * pass through the host for localisation. None of these methods keeps state, so a plotter changes
 * only when the factory marks it as a bar plotter.
 */
#include "customgraphs/view/CustomGraphPlotters.h"

#include "customgraphs/view/CustomGraphPlotterRealTime.h"

QString CustomGraphPlotterOutline::seriesMenuIndexToString(const PlotPass& pass,
                                                           int position) const {
    return pass.settings.nameAt(position);
}

DataTypeCode CustomGraphPlotterOutline::translateMenuSelectionToDataSel(
    const CustomGraphSettings& settings, int position) const {
    return settings.codeAt(position);
}

QStringList CustomGraphPlotterRolling::periodTitles(CustomGraphHost& host) const {
    // A title's place in this array is its period number, so the order must match rollingplot: 0
    // to 4 are hour periods, and "3 Days" at 5 is the first day period.
    static const char* const kTitles[] = {"1 Hour", "3 Hours", "6 Hours", "12 Hours", "24 Hours",
                                          "3 Days", "7 Days",  "14 Days", "28 Days"};
    QStringList titles;
    for (const char* title : kTitles) titles << host.localised(QString::fromLatin1(title));
    return titles;
}

QStringList CustomGraphPlotterAnchored::periodTitles(CustomGraphHost& host) const {
    QStringList titles;
    // yearTitle() is virtual, so type 4 ends its list with "Year" and types 5 to 10 with "Current
    // Year".
    for (const char* title : {"Current Day", "Current Week", "Current Month", yearTitle()})
        titles << host.localised(QString::fromLatin1(title));
    return titles;
}

std::unique_ptr<CustomGraphPlotter> makeCustomGraphPlotter(int type) {
    std::unique_ptr<CustomGraphPlotter> p;
    switch (type) {
        case 0:
            p = std::make_unique<QNDCustomGraphPlotterRealTime>();
            break;
        case 1:
            p = std::make_unique<QNDCustomGraphPlotterAverage>();
            break;
        case 2:
            p = std::make_unique<QNDCustomGraphPlotterMinMax>();
            break;
        case 3:
            p = std::make_unique<QNDCustomGraphPlotterMinMaxAverage>();
            break;
        case 4:
            p = std::make_unique<QNDCustomGraphPlotterRealTimeAnchored>();
            break;
        case 5:
            p = std::make_unique<QNDCustomGraphPlotterRealTimeAnchoredAverage>();
            break;
        case 6:
            p = std::make_unique<QNDCustomGraphPlotterRealTimeAnchoredMinMax>();
            break;
        case 7:
            p = std::make_unique<QNDCustomGraphPlotterRealTimeAnchoredMinMaxAverage>();
            break;
        case 8:
            p = std::make_unique<QNDCustomGraphPlotterRealTimeAnchoredBarAverage>();
            break;
        case 9:
            p = std::make_unique<QNDCustomGraphPlotterRealTimeAnchoredBarMinMax>();
            break;
        case 10:
            p = std::make_unique<QNDCustomGraphPlotterRealTimeAnchoredBarMinMaxAverage>();
            break;
        default:
            return nullptr;
    }
    // Types 8 to 10 are the bar kinds: 7 gives false, 8 gives true. An unknown type has already
    // returned null.
    p->setIsBar(type > 7);
    return p;
}
