#pragma once
// The FTP account sheet's test: uploads the test page "QND_test.html" to the server
// the user typed, with the user name and password typed beside it, and says how it
// went in words.
//
// Four steps, one per tick of a repeating 0.3-s timer, each reading the typed texts
// afresh so that it checks what is typed at that moment:
//   0  the user name is not empty                               (progress 0.1)
//   1  the password is not empty                                (progress 0.2)
//   2  the URL is not empty and begins with "ftp://"            (progress 0.3)
//   3  "Opening connection.": the URL ends in "/", the test page's URL is a valid
//      URL, then curl uploads the page from its folder
// A failed check, or curl's end, stops the test: the result stays shown, the
// progress is 10.0 and the timer is stopped until the test is started again.
//
// curl runs asynchronously: nothing waits for it (it may take up to 240 s), so the
// windows keep working meanwhile, and the timer is stopped while it runs so that no
// step comes between. The user name and password reach curl on its standard input
// ("-K -"), never on its command line, where every user of the machine could read
// them. Starting the test again while curl runs kills that curl and ignores whatever
// it would have said.
//
// Thread-safety: a QObject of the thread it lives on (the main thread in the
// program); every call, the timer's steps and curl's signals run on that thread.

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <functional>
#include <memory>

namespace qnd {
class Clock;
class Defaults;
class Timer;
}  // namespace qnd

namespace qnd::publish {

/// What the user typed into the sheet.
struct FTPTestFields {
    QString user;
    QString password;
    QString url;
};

class FTPAccountTest final : public QObject {
    Q_OBJECT
public:
    static constexpr double kStep_s = 0.3;
    /// The progress a stopped test shows.
    static constexpr double kStopped = 10.0;
    static constexpr const char* kTestPage = "QND_test.html";

    struct Options {
        QString curlPath = QStringLiteral("/usr/bin/curl");
        /// The folder of the test page; empty: the install tree's "QND_html" resources.
        QString pageFolder;
    };

    /// `fields` is asked at every step. `settings` (active-mode transfers) and `clock`
    /// must outlive the object.
    FTPAccountTest(std::function<FTPTestFields()> fields, Defaults& settings, Clock& clock,
                   Options options, QObject* parent = nullptr);
    FTPAccountTest(std::function<FTPTestFields()> fields, Defaults& settings, Clock& clock,
                   QObject* parent = nullptr)
        : FTPAccountTest(std::move(fields), settings, clock, Options{}, parent) {}
    /// A curl still running is killed.
    ~FTPAccountTest() override;

    /// The Test button: from step 0 again, also while a test runs.
    void startTest();
    /// Ends the test where it stands: progress 10.0, timer stopped.
    void stopTest();
    /// One step; the timer calls it.
    void testFTP();

    /// True from startTest() until the test stopped.
    bool isRunning() const { return running_; }
    /// True while curl of the current test runs.
    bool isUploading() const { return curl_ != nullptr; }
    /// The step the next tick runs, 0 to 3.
    int step() const { return step_; }
    QString text() const { return text_; }
    double progress() const { return progress_; }

Q_SIGNALS:
    void textChanged(const QString& text);
    void progressChanged(double progress);
    /// The test stopped with its result shown.
    void stopped();

private:
    void show(const QString& text);
    void setProgress(double progress);
    void fail(const QString& text);
    void upload(const FTPTestFields& fields, const QString& testUrl);
    void curlFailedToStart(const QString& problem);
    void curlFinished();
    /// Forgets the running curl, killing it; what it says from now on is not heard.
    void dropCurl();
    QString pageFolder() const;

    std::function<FTPTestFields()> fields_;
    Defaults& settings_;
    Clock& clock_;
    Options options_;
    std::shared_ptr<Timer> timer_;
    QPointer<QProcess> curl_;
    QByteArray output_;
    int step_ = 0;
    bool running_ = false;
    QString text_;
    double progress_ = 0.0;
};

}  // namespace qnd::publish
