#pragma once
// The program as the daily movie sees it: a web folder of the test's, and records
// of the frame requests, the announced movies and the log and console lines.

#include <QStringList>

#include "imaging/movie/MovieHost.h"

namespace qnd::test {

class FakeMovieHost : public MovieHost {
public:
    QString web;
    int frameRequests = 0;
    QStringList readyMovies;
    QStringList logLines;
    QStringList consoleLines;

    void requestMovieFrame() override { ++frameRequests; }
    QString webPath() override { return web; }
    void movieReady(const QString& moviePath) override { readyMovies << moviePath; }
    void logString(const QString& line) override { logLines << line; }
    void consoleTrace(const QString& line) override { consoleLines << line; }
};

}  // namespace qnd::test
