/*
 * Collects a finished script process's output twice over, as raw bytes to search by line and as
 * parsed run state.
 */
#include "importscript/importscript_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "importer/ImporterPaths.h"
#include "support/TestSupport.h"

namespace importscripttest {

QStringList ScriptRun::lines(const char* key) const {
    QStringList found;
    for (const QByteArray& line : output.split('\n')) {
        // Matches only at the line's start, so "ERROR:" further in is passed over.
        if (line.startsWith(key)) found << QString::fromUtf8(line);
    }
    return found;
}

ScriptRun runImportScript(const QString& path, const QStringList& extra) {
    ScriptRun run;
    const QString script = qnd::importer::scriptPath(QCoreApplication::applicationDirPath());
    QByteArray err;
    const int rc =
        qnd::test::runProgram(QStringLiteral("python3"), QStringList{script, path} + extra, {},
                              &run.output, &err, 120000);
    // Non-fatal checks, as ASSERT_ cannot be used in a function returning a value; a failed run is
    // still parsed and returned.
    EXPECT_EQ(rc, 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    run.state.dataBack(run.output);
    run.state.finish(false);
    return run;
}

}  // namespace importscripttest
