#pragma once
// The web pages panes' host for a test: every call recorded in order, the web
// folder made from webPath as the program makes it, and the files of the last
// custom pages run as the test says.

#include <QDir>
#include <QFile>
#include <QStringList>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "ui/prefs/web/WebPaneHost.h"

namespace qnd::test {

class FakeWebPaneHost final : public qnd::prefs::WebPaneHost {
public:
    explicit FakeWebPaneHost(qnd::Defaults& settings) : settings_(settings) {}

    QStringList calls;
    QStringList written;  ///< what customWebPagesWritten answers

    void launchKicker() override { calls << QStringLiteral("launchKicker"); }
    void quitKicker() override { calls << QStringLiteral("quitKicker"); }
    QString getWebPath() override {
        QString path = settings_.get(qnd::setting::webPath);
        if (path.startsWith(QLatin1Char('~'))) path.replace(0, 1, QDir::homePath());
        return path + QStringLiteral("/QNDWeb");
    }
    void viewWebPages() override { calls << QStringLiteral("viewWebPages"); }
    void uploadNow() override { calls << QStringLiteral("uploadNow"); }
    void processCustomWebPagesNow() override {
        calls << QStringLiteral("processCustomWebPagesNow");
    }
    QStringList customWebPagesWritten() override { return written; }
    void showFTPDetails(bool customWeb) override {
        calls << QStringLiteral("showFTPDetails(%1)").arg(customWeb ? "YES" : "NO");
    }
    void showWebDirectory() override { calls << QStringLiteral("showWebDirectory"); }

private:
    qnd::Defaults& settings_;
};

}  // namespace qnd::test
