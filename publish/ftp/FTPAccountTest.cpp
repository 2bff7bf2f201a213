#include "publish/ftp/FTPAccountTest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/CurlUpload.h"

namespace qnd::publish {

namespace {

// The program's string table, the English text its key.
QString translated(const char* text) {
    return QCoreApplication::translate("QND2", text);
}

}  // namespace

FTPAccountTest::FTPAccountTest(std::function<FTPTestFields()> fields, Defaults& settings,
                               Clock& clock, Options options, QObject* parent)
    : QObject(parent),
      fields_(std::move(fields)),
      settings_(settings),
      clock_(clock),
      options_(std::move(options)) {}

FTPAccountTest::~FTPAccountTest() {
    if (timer_) timer_->cancel();
    // Before the process objects go with this one's children: a curl that ends as
    // it is killed must find no connection to what is left of this object.
    dropCurl();
}

void FTPAccountTest::startTest() {
    if (timer_) timer_->cancel();
    timer_.reset();
    dropCurl();
    show(QString());
    step_ = 0;
    setProgress(0.1);
    running_ = true;
    timer_ = clock_.startTimer(kStep_s, kStep_s, [this] { testFTP(); });
}

void FTPAccountTest::stopTest() {
    if (timer_) timer_->cancel();
    timer_.reset();
    dropCurl();
    running_ = false;
    setProgress(kStopped);
    Q_EMIT stopped();
}

void FTPAccountTest::testFTP() {
    // A tick already on its way when the test stopped or curl started changes nothing.
    if (!running_ || curl_) return;
    const FTPTestFields fields = fields_ ? fields_() : FTPTestFields{};
    switch (step_) {
        case 0:
            setProgress(0.1);
            show(translated("Checking user name length is not 0."));
            if (fields.user.isEmpty())
                return fail(translated("Failed: User Name is blank. Test Stopped."));
            step_ = 1;
            return;
        case 1:
            setProgress(0.2);
            show(translated("Checking password length is not 0."));
            if (fields.password.isEmpty())
                return fail(translated("Failed: Password is blank. Test Stopped."));
            step_ = 2;
            return;
        case 2:
            setProgress(0.3);
            show(translated("Checking URL is valid."));
            if (fields.url.isEmpty())
                return fail(translated("Failed: URL is blank. Test Stopped."));
            if (!fields.url.startsWith(QLatin1String("ftp://")))
                return fail(translated("Failed: Badly formed FTP URL; must begin with 'ftp://'"));
            step_ = 3;
            return;
        default: {
            show(translated("Opening connection."));
            if (!fields.url.endsWith(QLatin1Char('/')))
                return fail(
                    translated("Failed: The URL to the directory should end in a / character."));
            const QString testUrl = fields.url + QLatin1String(kTestPage);
            if (!QUrl(testUrl, QUrl::StrictMode).isValid())
                return fail(translated("Failed: The URL is not valid."));
            upload(fields, testUrl);
            return;
        }
    }
}

void FTPAccountTest::show(const QString& text) {
    text_ = text;
    Q_EMIT textChanged(text_);
}

void FTPAccountTest::setProgress(double progress) {
    progress_ = progress;
    Q_EMIT progressChanged(progress_);
}

void FTPAccountTest::fail(const QString& text) {
    show(text);
    stopTest();
}

QString FTPAccountTest::pageFolder() const {
    if (!options_.pageFolder.isEmpty()) return options_.pageFolder;
    return paths::shareDir() + QStringLiteral("/QND_html/");
}

void FTPAccountTest::upload(const FTPTestFields& fields, const QString& testUrl) {
    // No step while curl runs: its end stops the test.
    if (timer_) timer_->cancel();
    timer_.reset();

    QStringList arguments{QStringLiteral("-m"), QStringLiteral("240"), QStringLiteral("-T"),
                          QLatin1String(kTestPage), testUrl,
                          // The credentials: read from the standard input.
                          QStringLiteral("-K"), QStringLiteral("-"),
                          QStringLiteral("--disable-epsv")};
    if (settings_.get(setting::UsePortFTP)) arguments << QStringLiteral("-P -");
    arguments << QStringLiteral("-s") << QStringLiteral("-S");

    auto* process = new QProcess(this);
    curl_ = process;
    output_.clear();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setWorkingDirectory(pageFolder());
    const QByteArray credentials = curlCredentials(fields.user, fields.password);
    connect(process, &QProcess::started, this, [process, credentials] {
        process->write(credentials);
        process->closeWriteChannel();
    });
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { output_ += process->readAll(); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Any other error ends in finished() as well.
        if (error == QProcess::FailedToStart) curlFailedToStart(process->errorString());
    });
    connect(process, &QProcess::finished, this, [this] { curlFinished(); });
    // Nothing of this object may be used after start(): a curl that cannot start
    // may already have stopped the test inside it.
    process->start(options_.curlPath, arguments, QIODevice::ReadWrite);
}

void FTPAccountTest::curlFailedToStart(const QString& problem) {
    fail(translated("Failed: The FTP test could not run curl (%1): %2. Test Stopped.")
             .arg(options_.curlPath, problem));
}

void FTPAccountTest::curlFinished() {
    QProcess* process = curl_;
    if (!process) return;
    output_ += process->readAll();
    const bool crashed = process->exitStatus() == QProcess::CrashExit;
    const int exitCode = process->exitCode();
    const QString output = QString::fromLatin1(output_);
    output_.clear();

    // curlErrorText() names the unknown error when it finds none of curl's codes;
    // the test shows curl's own words then.
    const QString known = curlErrorText(output);
    const bool codeFound = known != curlErrorText(QString());
    QString result;
    if (!crashed && exitCode == 0 && output.isEmpty()) {
        result = translated("All OK - the file 'QND_test.html' was uploaded successfully");
    } else if (codeFound) {
        result = known;
    } else if (crashed) {
        result = translated("Failed: curl stopped unexpectedly. Test Stopped.");
        if (!output.isEmpty()) result += QLatin1Char('\n') + output;
    } else if (!output.isEmpty()) {
        result = output;
    } else {
        result =
            translated("Failed: curl ended with exit code %1 without saying why. Test Stopped.")
                .arg(exitCode);
    }
    show(result);
    stopTest();
}

void FTPAccountTest::dropCurl() {
    QProcess* process = curl_;
    curl_ = nullptr;
    if (!process) return;
    disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Gone once it has ended; a curl that never started ends in an error instead.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) process->deleteLater();
    });
    process->kill();
}

}  // namespace qnd::publish
