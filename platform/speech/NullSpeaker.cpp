/*
 * Records sentences and counts stops under one mutex instead of making sound; sentences() returns
 * its own copy, so a caller's list stays as it was while others go on speaking.
 */
#include "platform/speech/NullSpeaker.h"

#include <QMutexLocker>

namespace qnd::speech {

void NullSpeaker::speak(const QString& text) {
    QMutexLocker lock(&mutex_);
    sentences_.append(text);
}

void NullSpeaker::stop() {
    QMutexLocker lock(&mutex_);
    ++stops_;
}

QStringList NullSpeaker::sentences() const {
    QMutexLocker lock(&mutex_);
    return sentences_;
}

int NullSpeaker::stops() const {
    QMutexLocker lock(&mutex_);
    return stops_;
}

void NullSpeaker::clear() {
    QMutexLocker lock(&mutex_);
    sentences_.clear();
    stops_ = 0;
}

}  // namespace qnd::speech
