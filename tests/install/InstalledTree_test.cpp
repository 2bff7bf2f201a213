// The installed tree: the build installed with `cmake --install --strip` into a
// scratch DESTDIR under the prefix /usr, as the package installs it. It must hold the
// programs, the product's plug-ins and resources and nothing of the tests, name no
// path of the build, pass the desktop's validators, and run on its own: the
// installed QND2 stores a sample from the console simulator while the source and
// build trees are hidden from it.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "app/qnd2_fixture.h"
#include "importer/ImporterPaths.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "support/VirtualDisplay.h"

namespace qnd::test {
namespace {

const QString kBuildTree = QStringLiteral(QND_BUILD_TREE);
const QString kPrefix = QStringLiteral("/usr");
const QStringList kPrograms = {QStringLiteral("QND2"), QStringLiteral("QNDClient"),
                               QStringLiteral("QNDImporter")};
const QStringList kIconSizes = {
    QStringLiteral("16"),  QStringLiteral("22"),  QStringLiteral("24"),
    QStringLiteral("32"),  QStringLiteral("48"),  QStringLiteral("64"),
    QStringLiteral("128"), QStringLiteral("256"), QStringLiteral("512")};

QString desktopId(const QString& program) {
    return QStringLiteral("com.quillmoor.qnd.") + program;
}

/// Every file below `root`, as paths relative to it.
QStringList filesBelow(const QString& root) {
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

QStringList fileNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

/// A folder covered by an empty read-only one while the object lives (in the
/// caller's private mount namespace).
class HiddenFolder {
public:
    explicit HiddenFolder(const QString& folder) : folder_(folder.toLocal8Bit()) {
        if (::mount("none", folder_.constData(), "tmpfs", MS_RDONLY, "size=4k") == 0)
            hidden_ = true;
        else
            error_ = folder_.toStdString() + ": " + std::strerror(errno);
    }
    ~HiddenFolder() {
        if (hidden_) ::umount2(folder_.constData(), MNT_DETACH);
    }
    HiddenFolder(const HiddenFolder&) = delete;
    HiddenFolder& operator=(const HiddenFolder&) = delete;
    bool hidden() const { return hidden_; }
    const std::string& error() const { return error_; }

private:
    QByteArray folder_;
    bool hidden_ = false;
    std::string error_;
};

/// This process's sanitizer options, each suppressions file they name copied into
/// `folder` and named there instead: a sanitized program started once the trees
/// holding those files are hidden stops before it runs when it cannot read one. Only
/// the variables that name such a file are given; nothing when a copy fails.
std::optional<SettingsList> sanitizerOptionsReadingFrom(const QString& folder) {
    static const QString kKey = QStringLiteral("suppressions=");
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    SettingsList options;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString variable = QString::fromLatin1(name);
        QStringList parts = env.value(variable).split(QLatin1Char(':'));
        bool named = false;
        for (QString& part : parts) {
            if (!part.startsWith(kKey)) continue;
            const QString file = part.mid(kKey.size());
            const QString copy = folder + QLatin1Char('/') + variable + QLatin1Char('-') +
                                 QFileInfo(file).fileName();
            if (!QFile::copy(file, copy)) return std::nullopt;
            part = kKey + copy;
            named = true;
        }
        if (named) options.append({variable, parts.join(QLatin1Char(':'))});
    }
    return options;
}

class InstalledTree : public QND2Test {
protected:
    void SetUp() override {
        destdir_ = makeScratchFolder(QStringLiteral("destdir"));
        root_ = destdir_ + kPrefix;
        QByteArray out;
        QByteArray err;
        const int rc = runProgram(
            QStringLiteral(QND_CMAKE_COMMAND),
            {QStringLiteral("-E"), QStringLiteral("env"), QStringLiteral("DESTDIR=") + destdir_,
             QStringLiteral(QND_CMAKE_COMMAND), QStringLiteral("--install"), kBuildTree,
             QStringLiteral("--prefix"), kPrefix, QStringLiteral("--strip")},
            {}, &out, &err, 300000);
        ASSERT_EQ(rc, 0) << "cmake --install failed\n" << out.toStdString() << err.toStdString();
    }

    /// Runs a validator on one installed file; its complaints, or "" when it passed.
    static QString complaints(const QString& program, const QStringList& args) {
        QByteArray out;
        QByteArray err;
        const int rc = runProgram(program, args, {}, &out, &err, 60000);
        if (rc == 0) return {};
        return QStringLiteral("%1 exit %2: %3%4")
            .arg(program)
            .arg(rc)
            .arg(QString::fromLocal8Bit(out), QString::fromLocal8Bit(err));
    }

    QString destdir_;
    QString root_;  ///< where the prefix landed: DESTDIR + /usr
};

}  // namespace

TEST_F(InstalledTree, HoldsTheProgramsThePlugInsAndTheResourcesWithTheirRunBits) {
    struct Expected {
        QString path;
        bool runnable;
    };
    const std::vector<Expected> expected = {
        {QStringLiteral("bin/QND2"), true},
        {QStringLiteral("bin/QNDClient"), true},
        {QStringLiteral("bin/QNDImporter"), true},
        {QStringLiteral("lib/qnd2/libqnd_platform.so"), false},
        // Movies and cameras on FFmpeg, loaded at their first use.
        {QStringLiteral("lib/qnd2/libqnd_ffmpeg.so"), false},
        {QStringLiteral("share/doc/quillmoor-nimbus-desk/copyright"), false},
        {QStringLiteral("share/doc/quillmoor-nimbus-desk/changelog.gz"), false},
        {QStringLiteral("share/qnd2/Decoders/metar_decoder.py"), true},
        {QStringLiteral("share/qnd2/reboot_qnd.py"), true},
        {QStringLiteral("share/qnd2/parse_files.py"), true},
        {QStringLiteral("share/qnd2/QND_html/index.html"), false},
        {QStringLiteral("share/qnd2/QND_html/background.jpg"), false},
        {QStringLiteral("share/qnd2/docs/release_note.html"), false},
        {QStringLiteral("share/qnd2/docs/QND_license.html"), false},
        {QStringLiteral("share/qnd2/Documentation/QMD0101-QNDTechnicalManual.pdf"), false},
        {QStringLiteral("share/qnd2/dbus-1/interfaces/com.quillmoor.qnd.QND2.Scripting.xml"),
         false},
        // Where D-Bus tools look an interface up by its name.
        {QStringLiteral("share/dbus-1/interfaces/com.quillmoor.qnd.QND2.Scripting.xml"), false},
        {QStringLiteral("share/metainfo/com.quillmoor.qnd.QND2.metainfo.xml"), false},
        // A manual page for each program, compressed.
        {QStringLiteral("share/man/man1/QND2.1.gz"), false},
        {QStringLiteral("share/man/man1/QNDClient.1.gz"), false},
        {QStringLiteral("share/man/man1/QNDImporter.1.gz"), false},
    };
    for (const Expected& e : expected) {
        const QFileInfo file(root_ + QLatin1Char('/') + e.path);
        EXPECT_TRUE(file.isFile()) << e.path.toStdString() << " is not installed";
        EXPECT_EQ(file.isExecutable(), e.runnable) << e.path.toStdString();
    }

    // Every resource of the source tree, and nothing the tests made beside them.
    const QStringList sourceShare = filesBelow(sourceDir() + QStringLiteral("/share/qnd2"));
    const QStringList installed = filesBelow(root_ + QStringLiteral("/share/qnd2"));
    const QSet<QString> installedShare(installed.cbegin(), installed.cend());
    for (const QString& file : sourceShare) {
        if (file.contains(QLatin1String("__pycache__"))) continue;
        EXPECT_TRUE(installedShare.contains(file)) << "share/qnd2/" << file.toStdString();
    }

    // The plug-in folders hold what the build's product folders hold: a new driver or
    // plug-in is installed with the others, the tests' own never are.
    EXPECT_EQ(fileNames(root_ + QStringLiteral("/lib/qnd2/StationPlugins")),
              fileNames(productStationPluginDir()));
    EXPECT_EQ(fileNames(root_ + QStringLiteral("/lib/qnd2/StationPlugins")).size(), 4);
    EXPECT_EQ(fileNames(root_ + QStringLiteral("/lib/qnd2/QNDPlugIns")),
              fileNames(kBuildTree + QStringLiteral("/lib/qnd2/QNDPlugIns")));
    EXPECT_EQ(fileNames(root_ + QStringLiteral("/lib/qnd2/QNDPlugIns")).size(), 3);
    EXPECT_EQ(
        QDir(root_ + QStringLiteral("/lib/qnd2"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{QStringLiteral("QNDPlugIns"), QStringLiteral("StationPlugins"),
                     QStringLiteral("libqnd_ffmpeg.so"), QStringLiteral("libqnd_platform.so")}));
    // The unversioned private libraries stay out of the system's library folder.
    EXPECT_EQ(
        QDir(root_ + QStringLiteral("/lib")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("qnd2")});
    EXPECT_EQ(fileNames(root_ + QStringLiteral("/bin")),
              (QStringList{QStringLiteral("QND2"), QStringLiteral("QNDClient"),
                           QStringLiteral("QNDImporter")}))
        << "only the three programs: no test suite, simulator or build tool";
}

TEST_F(InstalledTree, NamesNoPathOfTheBuildAndFindsItsLibrariesRelativeToItself) {
    const QByteArray buildTree = kBuildTree.toLocal8Bit();
    const QStringList files = filesBelow(root_);
    ASSERT_FALSE(files.isEmpty());
    static const QRegularExpression runpath(QStringLiteral("\\(RUNPATH\\).*\\[(.*)\\]"));
    static const QRegularExpression ours(QStringLiteral("\\(NEEDED\\).*\\[(libqnd_[^\\]]*)\\]"));
    QStringList linkingOurs;
    for (const QString& file : files) {
        const QString path = root_ + QLatin1Char('/') + file;
        EXPECT_FALSE(readFile(path).contains(buildTree))
            << file.toStdString() << " names the build tree " << kBuildTree.toStdString();
        if (!readFile(path).startsWith("\x7f"
                                       "ELF"))
            continue;
        QByteArray dynamic;
        ASSERT_EQ(runProgram(QStringLiteral("readelf"), {QStringLiteral("-d"), path}, {}, &dynamic),
                  0);
        const QString table = QString::fromLocal8Bit(dynamic);
        EXPECT_FALSE(table.contains(QLatin1String("(RPATH)"))) << file.toStdString();
        // Every folder it searches is relative to itself...
        QStringList folders;
        if (const QRegularExpressionMatch m = runpath.match(table); m.hasMatch()) {
            for (const QString& entry : m.captured(1).split(QLatin1Char(':'))) {
                EXPECT_TRUE(entry == QLatin1String("$ORIGIN") ||
                            entry.startsWith(QLatin1String("$ORIGIN/")))
                    << file.toStdString() << " RUNPATH " << entry.toStdString();
                folders << QDir::cleanPath(QString(entry).replace(QLatin1String("$ORIGIN"),
                                                                  QFileInfo(path).absolutePath()));
            }
        }
        // ...and finds there each of the suite's own libraries it needs.
        for (auto it = ours.globalMatch(table); it.hasNext();) {
            const QString needed = it.next().captured(1);
            linkingOurs << file;
            const bool found = std::any_of(folders.cbegin(), folders.cend(), [&](const QString& f) {
                return f.startsWith(root_) && QFileInfo::exists(f + QLatin1Char('/') + needed);
            });
            EXPECT_TRUE(found) << file.toStdString() << " needs " << needed.toStdString()
                               << " but its RUNPATH ("
                               << folders.join(QLatin1Char(':')).toStdString()
                               << ") does not lead to it";
        }
    }
    // Among them the programs that share the platform library.
    for (const char* file : {"bin/QND2", "bin/QNDClient"})
        EXPECT_TRUE(linkingOurs.contains(QLatin1String(file))) << file;

    // The FFmpeg library is loaded by path, from the same folder.
    paths::setInstallPrefixOverride(root_);
    EXPECT_TRUE(QFileInfo::exists(paths::libDir() + QStringLiteral("/libqnd_ffmpeg.so")))
        << paths::libDir().toStdString();
    paths::setInstallPrefixOverride({});
}

TEST_F(InstalledTree, DesktopEntriesIconsAndMetainfoPassTheDesktopsValidators) {
    for (const QString& program : kPrograms) {
        SCOPED_TRACE(program.toStdString());
        const QString entry =
            root_ + QStringLiteral("/share/applications/") + desktopId(program) + ".desktop";
        ASSERT_TRUE(QFileInfo(entry).isFile());
        EXPECT_EQ(complaints(QStringLiteral("desktop-file-validate"), {entry}), QString());
        const QString text = QString::fromUtf8(readFile(entry));
        // The program as the package installs it, and the window class its windows carry
        // (the application name).
        EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/usr/bin/%1\"\n").arg(program)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\nStartupWMClass=%1\n").arg(program)));
        EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=%1\n").arg(desktopId(program))));
        const QString hicolor = root_ + QStringLiteral("/share/icons/hicolor/");
        EXPECT_TRUE(QFileInfo(hicolor + "scalable/apps/" + desktopId(program) + ".svg").isFile());
        for (const QString& size : kIconSizes) {
            const QImage icon(hicolor + size + 'x' + size + "/apps/" + desktopId(program) + ".png");
            EXPECT_EQ(icon.size(), QSize(size.toInt(), size.toInt())) << size.toStdString();
        }
    }
    const QString metainfo =
        root_ + QStringLiteral("/share/metainfo/com.quillmoor.qnd.QND2.metainfo.xml");
    EXPECT_EQ(complaints(QStringLiteral("appstreamcli"),
                         {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo}),
              QString());
    EXPECT_TRUE(readFile(metainfo).contains(
        "<launchable type=\"desktop-id\">com.quillmoor.qnd.QND2.desktop</launchable>"));
}

TEST_F(InstalledTree, EachProgramsWindowsCarryTheWindowClassItsDesktopEntryNames) {
    VirtualDisplay screen;
    ASSERT_TRUE(screen.ok()) << screen.error().toStdString();
    ASSERT_TRUE(startSimulator({{QStringLiteral("archive_records"), QStringLiteral("0")}}))
        << sim_.errorText().toStdString();
    paths::setInstallPrefixOverride(root_);
    for (const QString& program : kPrograms) {
        SCOPED_TRACE(program.toStdString());
        const QString entry = QString::fromUtf8(readFile(
            root_ + QStringLiteral("/share/applications/") + desktopId(program) + ".desktop"));
        const QRegularExpressionMatch named =
            QRegularExpression(QStringLiteral("\nStartupWMClass=(.*)\n")).match(entry);
        ASSERT_TRUE(named.hasMatch()) << entry.toStdString();
        const QString home = makeScratchFolder(program + QStringLiteral("-home"));
        if (program == QLatin1String("QND2")) {
            ASSERT_TRUE(writeSettings(home, quietSettings()));
        }

        QND2Run run(program);
        run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        run.setEnvironment(QStringLiteral("DISPLAY"), screen.display());
        ASSERT_TRUE(run.start(home)) << run.process().errorString().toStdString();
        QList<VirtualDisplay::TopLevel> windows;
        ASSERT_TRUE(pollUntil(
            run,
            [&] {
                windows = screen.topLevels();
                return !windows.isEmpty();
            },
            kStartUpLimit_ms))
            << "no window of " << program.toStdString() << " on the screen\n"
            << screen.describe() << diagnosis(run);
        for (const VirtualDisplay::TopLevel& window : windows) {
            EXPECT_EQ(window.windowClass, named.captured(1)) << window.title.toStdString();
        }
        run.kill();
        ASSERT_TRUE(waitUntil([&] { return screen.topLevels().isEmpty(); }, kQuitLimit_ms));
    }
    paths::setInstallPrefixOverride({});
}

TEST_F(InstalledTree, InstalledQND2StoresASampleWithTheSourceAndBuildTreesOutOfReach) {
    // The simulator is a test tool that lives in the build tree: started before the
    // trees are hidden, from outside the installed tree.
    ASSERT_TRUE(startSimulator({{QStringLiteral("archive_records"), QStringLiteral("0")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("installed-home"));
    ASSERT_TRUE(writeSettings(home, quietSettings()));
    ASSERT_FALSE(home.startsWith(kBuildTree) || home.startsWith(sourceDir()));
    ASSERT_FALSE(root_.startsWith(kBuildTree) || root_.startsWith(sourceDir()));
    // A sanitized build's suppressions lie in the source tree.
    const std::optional<SettingsList> sanitizerOptions =
        sanitizerOptionsReadingFrom(makeScratchFolder(QStringLiteral("sanitizer-options")));
    ASSERT_TRUE(sanitizerOptions) << "a sanitizer's suppressions file cannot be copied";
    for (const auto& [variable, value] : *sanitizerOptions) qnd_.setEnvironment(variable, value);

    // A mount namespace of this thread's own, private, so that covering the trees with
    // empty folders touches nothing outside this test; the programs it starts inherit it.
    if (::unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "no mount namespace of our own (needs root): " << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0)
        << std::strerror(errno);
    // The build tree first: it may lie inside the source tree.
    HiddenFolder build(kBuildTree);
    ASSERT_TRUE(build.hidden()) << build.error();
    HiddenFolder source(sourceDir());
    ASSERT_TRUE(source.hidden()) << source.error();
    ASSERT_FALSE(QFileInfo::exists(kBuildTree + QStringLiteral("/bin/QND2")));

    paths::setInstallPrefixOverride(root_);
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();
    ASSERT_TRUE(pollUntil([&] { return storedLines(home) >= 1; }, kSamplesLimit_ms))
        << "the installed QND2 stored no sample\n"
        << diagnosis();
    // The application plug-ins came from the installed tree too.
    for (const QString& plugIn : fileNames(root_ + QStringLiteral("/lib/qnd2/QNDPlugIns"))) {
        EXPECT_TRUE(output().contains(
            QStringLiteral("QNDPlugInManager: Examining %1/lib/qnd2/QNDPlugIns/%2.")
                .arg(root_, plugIn)))
            << plugIn.toStdString() << "\n"
            << diagnosis();
    }
    EXPECT_EQ(output().count(QStringLiteral("QNDPlugInManager: Loaded ")), 3) << diagnosis();
    qnd_.kill();
    paths::setInstallPrefixOverride({});
}

TEST_F(InstalledTree, InstalledImporterFindsItsScriptAndTheScriptRuns) {
    // The importer looks for its script relative to the folder its executable is in.
    const QString script = importer::scriptPath(root_ + QStringLiteral("/bin"));
    EXPECT_EQ(script, root_ + QStringLiteral("/share/qnd2/parse_files.py"));
    ASSERT_TRUE(QFileInfo(script).isFile());
    const QString data = makeScratchFolder(QStringLiteral("import-data"));
    ASSERT_TRUE(writeFile(data + QStringLiteral("/day.txt"), "1 2 3\n"));
    QByteArray out;
    QByteArray err;
    EXPECT_EQ(runProgram(QStringLiteral("python3"), {script, data}, {}, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("TOTALFILES: 1\n")) << out.toStdString() << err.toStdString();
}

namespace {

/// The paragraphs of an HTML document's <p> elements as plain text, blanks collapsed.
QStringList htmlParagraphs(const QString& html) {
    QStringList out;
    static const QRegularExpression paragraph(QStringLiteral("<p>(.*?)</p>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    for (auto it = paragraph.globalMatch(html); it.hasNext();) {
        QString text = it.next().captured(1);
        text.replace(QStringLiteral("&copy;"), QStringLiteral("\u00a9"));
        out << text.simplified();
    }
    return out;
}

}  // namespace

TEST(PackageCopyright, IsInDebiansFormatAndCarriesTheProgramsLicenceWordForWord) {
    const QString copyright =
        QString::fromUtf8(readFile(sourceDir() + QStringLiteral("/packaging/copyright")));
    ASSERT_TRUE(copyright.startsWith(QStringLiteral(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
    const QStringList licence = htmlParagraphs(QString::fromUtf8(
        readFile(sourceDir() + QStringLiteral("/share/qnd2/docs/QND_license.html"))));
    ASSERT_GE(licence.size(), 2);

    // The files paragraph: its Copyright field, then the licence's text as continuation
    // lines, " ." between paragraphs.
    static const QRegularExpression holder(QStringLiteral("\nCopyright: (.*)\n"));
    const QRegularExpressionMatch held = holder.match(copyright);
    ASSERT_TRUE(held.hasMatch());
    EXPECT_EQ(QStringLiteral("Copyright \u00a9 ") + held.captured(1), licence.first());
    const qsizetype start = copyright.indexOf(QStringLiteral("\nLicense: "));
    ASSERT_GE(start, 0);
    QStringList paragraphs{QString()};
    const QStringList lines = copyright.mid(start + 1).split(QLatin1Char('\n'));
    for (const QString& line : lines.mid(1)) {
        if (line.isEmpty()) break;
        ASSERT_TRUE(line.startsWith(QLatin1Char(' '))) << line.toStdString();
        if (line == QLatin1String(" .")) {
            paragraphs << QString();
        } else {
            paragraphs.last() += line;
        }
    }
    for (QString& paragraph : paragraphs) paragraph = paragraph.simplified();
    EXPECT_EQ(paragraphs, licence.mid(1));
}

}  // namespace qnd::test
