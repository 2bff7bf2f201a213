#pragma once
// The program as the web cam controller sees it: a status, whether the preview
// is shown, the back-end switch and a web folder of the test's, with the console
// lines and the closings recorded.

#include <QStringList>

#include "imaging/webcam/WebCamHost.h"

namespace qnd::test {

class FakeWebCamHost : public qnd::webcam::WebCamHost {
public:
    int status = qnd::webcam::kWebCamNoCamera;
    bool visible = false;
    bool oldCode = false;
    QString web;
    QStringList console;
    int closings = 0;

    int getWebCamStatus() override { return status; }
    void setWebCamStatus(int s) override { status = s; }
    bool getWebCamVisible() override { return visible; }
    bool useOldWebCamCode() override { return oldCode; }
    QString webFolder() override { return web; }
    void consoleTrace(const QString& line) override { console << line; }
    void videoClosing() override { ++closings; }
};

}  // namespace qnd::test
