// The main() of every test executable: a scratch HOME (so no test can touch the
// real user's files or settings), the offscreen Qt platform, and a QApplication
// for tests that draw or run event loops.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>

#include "platform/Defaults.h"

int main(int argc, char** argv) {
    std::string tmpl = (QDir::tempPath() + QStringLiteral("/qnd-test-XXXXXX")).toStdString();
    if (char* made = mkdtemp(tmpl.data())) {
        setenv("HOME", made, 1);
        setenv("XDG_CONFIG_HOME", (std::string(made) + "/.config").c_str(), 1);
        const std::string runtime = std::string(made) + "/.run";
        QDir().mkpath(QString::fromStdString(runtime));
        QFile::setPermissions(QString::fromStdString(runtime), QFileDevice::ReadOwner |
                                                                   QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);
        if (!getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The program's shared settings live in the file of the home they are first read
    // in, for the rest of the process: this scratch home's, not that of whichever
    // test first reads them while it points HOME elsewhere.
    static_cast<void>(qnd::Defaults::standard());
    const int rc = RUN_ALL_TESTS();
    if (!getenv("QND_KEEP_TEST_HOME")) QDir(QString::fromStdString(tmpl)).removeRecursively();
    return rc;
}
