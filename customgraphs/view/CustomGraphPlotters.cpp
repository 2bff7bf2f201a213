#include "customgraphs/view/CustomGraphPlotters.h"

#include "customgraphs/view/CustomGraphPlotterAnchoredStats.h"
#include "customgraphs/view/CustomGraphPlotterRealTime.h"
#include "customgraphs/view/CustomGraphPlotterRealTimeAnchored.h"
#include "customgraphs/view/CustomGraphPlotterRolling.h"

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
    p->setIsBar(type > 7);
    return p;
}
