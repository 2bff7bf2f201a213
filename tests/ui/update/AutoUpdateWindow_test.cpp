// The update window offscreen: told from a worker thread, it shows the release text
// as plain text on the main thread; Update opens the product page and closes,
// Cancel only closes.

#include "ui/update/AutoUpdateWindow.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <memory>

#include "support/TestSupport.h"

namespace {

/// Takes the addresses the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

class AutoUpdateWindowTest : public ::testing::Test {
protected:
    AutoUpdateWindowTest() {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    }
    ~AutoUpdateWindowTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    /// Tells the window from a thread of its own, as the update check does.
    void tellFromWorker(const QString& text) {
        std::unique_ptr<QThread> worker(QThread::create([&] { window.showUpdate(text); }));
        worker->start();
        ASSERT_TRUE(worker->wait(QDeadlineTimer(60000)));
    }

    UrlCatcher catcher;
    QStringList log;
    AutoUpdateWindow window{[] { return QStringLiteral("http://127.0.0.1:9/QND/"); },
                            [this](const QString& line) { log.append(line); }};
};

TEST_F(AutoUpdateWindowTest, ShowsTheReleaseTextAsItIs) {
    const QString texts[] = {
        QStringLiteral("QND 2.11\n\n- reads two stations\n- faster pages"),
        // Markup in the feed is text to read, never to act on.
        QStringLiteral(
            "<b>bold</b> <img src=\"http://127.0.0.1:9/x.png\"> &amp; <a href=x>link</a>"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        window.hide();
        tellFromWorker(text);
        ASSERT_TRUE(qnd::test::waitUntil([&] { return window.isVisible(); }));
        EXPECT_EQ(window.versionInfoText()->toPlainText(), text);
        EXPECT_EQ(window.versionInfoText()->font().pointSize(), 12);
    }
}

TEST_F(AutoUpdateWindowTest, UpdateOpensTheProductPageAndCancelOnlyCloses) {
    struct Case {
        bool update;
        int opened;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.update ? "Update" : "Cancel");
        catcher.opened.clear();
        tellFromWorker(QStringLiteral("QND 2.11"));
        ASSERT_TRUE(qnd::test::waitUntil([&] { return window.isVisible(); }));
        (c.update ? window.updateButton() : window.cancelButton())->click();
        EXPECT_FALSE(window.isVisible());
        ASSERT_EQ(catcher.opened.size(), c.opened);
        if (c.opened) {
            EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("http://127.0.0.1:9/QND/")));
        }
    }
    EXPECT_TRUE(log.isEmpty());
}

}  // namespace

#include "AutoUpdateWindow_test.moc"
