#pragma once
// The program as the web cam's overlay and files see it: readings, changes and
// texts set by the test, a web folder of the test's, the custom pages' needs, and
// a record of the log lines and compass look-ups.

#include <QMap>
#include <QStringList>

#include "imaging/webcam/WebCamFilesHost.h"

namespace qnd::test {

class FakeWebCamFilesHost : public qnd::webcam::WebCamFilesHost {
public:
    QMap<DataTypeCode, double> values;  ///< a code not set reads 0
    QString date = QStringLiteral("15-Dec-2026");
    QString time = QStringLiteral("14:05");
    int status = 2;
    QString web;
    bool need320 = false, need640 = false, need800 = false, need1280 = false;
    QStringList logLines;
    /// The words answered for every direction; the look-ups are recorded.
    QString compass = QStringLiteral("South South West");
    QList<QPair<double, int>> compassAsked;
    qnd::webcam::OverlayChanges deltas;

    double realTimeValue(DataTypeCode code) override { return values.value(code, 0.0); }
    QString currentDateText() override { return date; }
    QString currentTimeText() override { return time; }
    int webCamStatus() override { return status; }
    QString webFolder() override { return web; }
    bool needWebCam320() override { return need320; }
    bool needWebCam640() override { return need640; }
    bool needWebCam800() override { return need800; }
    bool needWebCam1280() override { return need1280; }
    void do_log_entry(const QString& text) override { logLines << text; }
    QString compassWords(double degrees, int units) override {
        compassAsked.append({degrees, units});
        return compass;
    }
    qnd::webcam::OverlayChanges changes() override { return deltas; }
};

}  // namespace qnd::test
