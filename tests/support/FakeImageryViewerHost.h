#pragma once
// The program as the imagery viewer sees it: pictures made on request (each one
// tells by its colour which location and position it stands for), a scroll index
// the test sets, and the animation timer on a ManualClock whose ticks go to the
// viewer the test names. Every picture request is recorded with the clock's time.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/viewer/ImageryViewerHost.h"
#include "platform/Clock.h"

namespace qnd::test {

class FakeImageryViewerHost : public ImageryViewerHost {
public:
    struct Request {
        int location;
        int minutesBack;
        double at_s;
    };

    explicit FakeImageryViewerHost(qnd::ManualClock& clock) : clock_(clock) {}

    /// The stored picture of a location and position: a 4×3 picture of one colour.
    static QImage pictureFor(int location, int minutesBack) {
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(QColor(40 + 60 * location, minutesBack / 256 % 256, minutesBack % 256));
        return picture;
    }

    /// Which positions have a picture; all of them unless the test says otherwise.
    std::function<bool(int location, int minutesBack)> hasPicture = [](int, int) { return true; };
    /// Called at each tick of the animation timer (the viewer's animationUpdate).
    std::function<void()> onTick;
    /// The pictures are files that are no pictures.
    bool corrupt = false;
    int scroll = 0;

    std::vector<Request> requests;
    double timerInterval_s = 0.0;
    int timerStarts = 0;
    bool timerRunning() const { return timer_ && timer_->isValid(); }

    QByteArray pictureDataByIndex(int location, int minutesBack) override {
        requests.push_back({location, minutesBack, clock_.now()});
        if (!hasPicture(location, minutesBack)) return {};
        if (corrupt) return QByteArrayLiteral("<html>not a picture</html>");
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pictureFor(location, minutesBack).save(&buffer, "PNG");
        return png;
    }
    QString locationName(int location) override {
        static const char* const names[] = {"Local", "Cupertino, California",
                                            "Sydney, New South Wales"};
        return QString::fromLatin1(names[location]);
    }
    QString dateAtIndexAsString(int location, int sampleIndex) override {
        return QStringLiteral("sample %1 of %2").arg(sampleIndex).arg(location);
    }
    int scrollIndex() override { return scroll; }
    void setImageryAnimationTimer(double interval_s) override {
        ++timerStarts;
        timerInterval_s = interval_s;
        timer_ = clock_.startTimer(interval_s, interval_s, [this] {
            if (onTick) onTick();
        });
    }
    void stopImageryAnimationTimer() override {
        if (timer_) timer_->cancel();
        timer_.reset();
    }

private:
    qnd::ManualClock& clock_;
    std::shared_ptr<qnd::Timer> timer_;
};

}  // namespace qnd::test
