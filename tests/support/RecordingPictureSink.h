#pragma once
// The web cam file writer as a test sees it: each save recorded with the
// requests, the picture and its state; the weather-service request stays pending
// when there was no picture, as the real writer answers.

#include <QImage>
#include <QList>

#include "imaging/webcam/WebCamPictureSink.h"

namespace qnd::test {

class RecordingPictureSink : public qnd::webcam::WebCamPictureSink {
public:
    struct Save {
        qnd::webcam::SaveRequests requests;
        QImage picture;
        qnd::webcam::PictureState state;
    };
    QList<Save> saves;
    int overlays = 0;
    bool lastOverlayWeatherService = false;
    int overlaySettingsReads = 0;

    qnd::webcam::SaveRequests save(const qnd::webcam::SaveRequests& requests, const QImage& picture,
                                   const qnd::webcam::PictureState& state) override {
        saves.append({requests, picture, state});
        qnd::webcam::SaveRequests pending;
        pending.weatherService = requests.weatherService && picture.isNull();
        return pending;
    }
    void addOverlay(QImage&, const qnd::webcam::PictureState&,
                    bool weatherServicePending) override {
        ++overlays;
        lastOverlayWeatherService = weatherServicePending;
    }
    void setOverlayAttributes() override { ++overlaySettingsReads; }
};

}  // namespace qnd::test
