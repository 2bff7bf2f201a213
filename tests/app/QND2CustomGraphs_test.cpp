// End to end: the real QND2, offscreen in a scratch home against the console
// simulator, with a custom-graphs file written by Python's plistlib and the custom web
// pages on (no upload). The pages' CUSTOMGRAPH$n$ tags must come out as pictures of
// each graph's web size, a tag no graph has as the "not able to find" text and no
// file, and the log must carry no error.

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>

#include "app/qnd2_fixture.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

class QND2CustomGraphs : public QND2Test {
protected:
    /// One graph of the fixture: its web tag's number, type, web size and whether its
    /// window opens at start.
    struct Graph {
        int number;
        int type;
        int width;
        int height;
        bool open;
    };

    /// Writes the graphs file with plistlib, as another program would.
    static bool writeGraphs(const QString& home, const std::vector<Graph>& graphs) {
        QString list;
        for (const Graph& g : graphs) {
            list += QStringLiteral(
                        "dict(unique_id=%1, graph_name='Graph %2', web_tag='CUSTOMGRAPH$%2$', "
                        "type_menu=%3, period_menu=%4, series1_menu=1, series2_menu=2, "
                        "series3_menu=0, web_width=%5, web_height=%6, window_open=%7, "
                        "disclosure_open=True, drawing_width1=0.6, drawing_width2=0.6, "
                        "series1colour_blue=0.8, series1colour_alpha=1.0, "
                        "series2colour_green=0.8, series2colour_alpha=1.0, "
                        "background_colour_red=1.0, background_colour_green=1.0, "
                        "background_colour_blue=1.0, background_colour_alpha=1.0), ")
                        .arg(1700000000 + g.number)
                        .arg(g.number)
                        .arg(g.type)
                        .arg(g.type == 0 ? 4 : 0)
                        .arg(g.width)
                        .arg(g.height)
                        .arg(g.open ? QStringLiteral("True") : QStringLiteral("False"));
        }
        const QString folder = home + QStringLiteral("/Library/QNDData");
        if (!QDir().mkpath(folder)) return false;
        QByteArray err;
        return runProgram(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"),
                           QStringLiteral("import plistlib, sys; "
                                          "plistlib.dump([%1], open(sys.argv[1], 'wb'))")
                               .arg(list),
                           folder + QStringLiteral("/QNDCustomGraphs.plist")},
                          {}, nullptr, &err) == 0;
    }

    /// Starts QND2 with the custom pages made from `page` into the home's "web" folder.
    bool startWithPage(const QString& home, const QByteArray& page) {
        const QString templates = home + QStringLiteral("/templates");
        webFolder_ = home + QStringLiteral("/web");
        if (!QDir().mkpath(templates) || !QDir().mkpath(webFolder_)) return false;
        if (!writeFile(templates + QStringLiteral("/index.htm"), page)) return false;
        SettingsList settings = quietSettings();
        settings.append({QStringLiteral("CustomWebPagesEnabled"), QStringLiteral("1")});
        settings.append({QStringLiteral("CustomWebPagesFTPEnabled"), QStringLiteral("NO")});
        settings.append({QStringLiteral("CustomWebPagesSync"), QStringLiteral("NO")});
        settings.append({QStringLiteral("CustomWebPageHTMLPath"), templates});
        settings.append({QStringLiteral("CustomWebPageSavePath1"), webFolder_});
        if (!writeSettings(home, settings)) return false;
        qnd_.setEnvironment(QStringLiteral("QND_PAGES_FIRST_CYCLE_S"), QStringLiteral("2"));
        return startQND2(home);
    }

    QString webFile(const QString& name) const { return webFolder_ + QLatin1Char('/') + name; }

    QString webFolder_;
};

QSize pictureSize(const QString& path) {
    QImageReader reader(path);
    return reader.size();
}

}  // namespace

TEST_F(QND2CustomGraphs, AGraphsTagBecomesItsPictureAndAnUnknownTagWritesNothing) {
    // The minutes of sampling the test waits for pass in seconds.
    runClockFaster(kFasterClockRate);
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-customgraphs-home"));
    ASSERT_TRUE(writeGraphs(home, {{1, 0, 314, 232, true}, {2, 0, 400, 300, false}}));
    ASSERT_TRUE(startWithPage(home, "<p>CUSTOMGRAPH$1$</p><p>CUSTOMGRAPH$9$</p>\n"))
        << qnd_.process().errorString().toStdString();

    ASSERT_TRUE(pollUntil([&] { return QFile::exists(webFile(QStringLiteral("index.htm"))); },
                          kStartUpLimit_ms + kSamplesLimit_ms))
        << "no page was made\n"
        << diagnosis();
    const QByteArray page = readFile(webFile(QStringLiteral("index.htm")));
    EXPECT_TRUE(page.contains("customgraph1.jpg")) << page.toStdString();
    EXPECT_TRUE(page.contains("not able to find the custom graph with the webTag: customgraph$9$"))
        << page.toStdString();
    EXPECT_EQ(pictureSize(webFile(QStringLiteral("customgraph1.jpg"))), QSize(314, 232));
    EXPECT_FALSE(QFile::exists(webFile(QStringLiteral("customgraph9.jpg"))));
    EXPECT_FALSE(qnd_.output().contains(QStringLiteral("***Error"))) << diagnosis();
}

TEST_F(QND2CustomGraphs, EveryTypeDrawsItsPictureAtItsWebSize) {
    // The minutes of sampling the test waits for pass in seconds.
    runClockFaster(kFasterClockRate);
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-customgraph-types-home"));
    std::vector<Graph> graphs;
    QByteArray page;
    for (int type = 1; type <= 10; ++type) {
        graphs.push_back({type, type, 300 + type, 200 + type, false});
        page += QStringLiteral("<p>CUSTOMGRAPH$%1$</p>\n").arg(type).toUtf8();
    }
    ASSERT_TRUE(writeGraphs(home, graphs));
    ASSERT_TRUE(startWithPage(home, page)) << qnd_.process().errorString().toStdString();

    ASSERT_TRUE(pollUntil([&] { return QFile::exists(webFile(QStringLiteral("index.htm"))); },
                          kStartUpLimit_ms + kSamplesLimit_ms))
        << "no page was made\n"
        << diagnosis();
    for (const Graph& g : graphs) {
        const QString file = QStringLiteral("customgraph%1.jpg").arg(g.number);
        EXPECT_EQ(pictureSize(webFile(file)), QSize(g.width, g.height))
            << file.toStdString() << " of type " << g.type;
    }
    EXPECT_FALSE(qnd_.output().contains(QStringLiteral("***Error"))) << diagnosis();
    EXPECT_FALSE(qnd_.output().contains(QStringLiteral("custom graphs settings file")))
        << diagnosis();
}

}  // namespace qnd::test
