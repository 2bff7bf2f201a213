// Fuzz target: what the SMS modem and the message centre behind it answer, through
// the program's own modem port and exchange. A pseudo-terminal stands in for the
// modem's serial line; the exchange is stepped poll by poll as its timer steps it,
// and before each poll the next piece of the input arrives on the line.
//
// The input is a series of pieces, each a length byte and that many bytes (fewer
// at the input's end); a piece of length 0 is a poll with nothing new on the line.
// Once the pieces run out the line stays quiet and the exchange must end by its
// own time-outs and attempt limit: one that is still running after far more polls
// than those allow is a finding. What the program writes to the modem is read and
// dropped after every poll, so its writes never meet a full line.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "alerts/sms/ModemHost.h"
#include "alerts/sms/modem.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

class QuietHost final : public ModemHost {
public:
    void do_log_entry(const QString&) override {}
    void doLogEntrySMS(const QString&) override {}
    void consoleTrace(const QString&) override {}
    void startSMSPollTimer() override {}
    void stopSMSPollTimer() override {}
    void clearCanDoSMSTest() override {}
    void setCanDoSMSTest() override {}
};

// Bytes left waiting on the line at most: well inside the terminal's input buffer,
// so that a piece is never cut by the terminal rather than by the program.
constexpr int kLineRoom = 2048;
// Far beyond the polls of ten attempts that time out at every wait, with every
// piece of the longest input restarting a wait.
constexpr int kMaxPolls = 100000;

int modemSide = -1;     // the pseudo-terminal's master: the modem
int computerSide = -1;  // a descriptor of its own on the terminal the program opens
qnd::Defaults* settings = nullptr;

// The fuzzer's own timer interrupts calls now and then; each is simply made again.
int waitingOnLine() {
    int n = 0;
    int result;
    do {
        result = ::ioctl(computerSide, FIONREAD, &n);
    } while (result != 0 && errno == EINTR);
    if (result != 0) std::abort();
    return n;
}

// Writes a piece and waits until the terminal has passed all of it to the line's
// reading side, so that the next poll finds the whole piece there.
void deliver(const std::uint8_t* bytes, std::size_t size) {
    const int before = waitingOnLine();
    if (size == 0 || before + static_cast<int>(size) > kLineRoom) return;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(modemSide, bytes + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::abort();
        written += static_cast<std::size_t>(n);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitingOnLine() < before + static_cast<int>(size)) {
        if (std::chrono::steady_clock::now() > deadline) std::abort();
        std::this_thread::yield();
    }
}

void dropWhatTheProgramWrote() {
    char sent[512];
    for (;;) {
        const ssize_t n = ::read(modemSide, sent, sizeof sent);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qnd::fuzz::initialize(argc, argv);
    static QTemporaryDir* scratch =
        new QTemporaryDir(QDir::tempPath() + QStringLiteral("/qnd-fuzz-modem-XXXXXX"));
    if (!scratch->isValid()) std::abort();

    modemSide = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (modemSide < 0 || ::grantpt(modemSide) != 0 || ::unlockpt(modemSide) != 0) std::abort();
    const char* path = ::ptsname(modemSide);
    if (!path) std::abort();
    computerSide = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (computerSide < 0) std::abort();
    // Raw from the start: the port puts back what it found when it closes.
    termios tio{};
    if (::tcgetattr(computerSide, &tio) != 0) std::abort();
    ::cfmakeraw(&tio);
    if (::tcsetattr(computerSide, TCSANOW, &tio) != 0) std::abort();

    settings = new qnd::Defaults(scratch->filePath(QStringLiteral("QND2.conf")));
    settings->set(qnd::setting::SMSModemDevice, QString::fromLocal8Bit(path));
    settings->set(qnd::setting::SMSCentreNumber, QStringLiteral("0800123"));
    settings->set(qnd::setting::SMSTelNumber, QStringLiteral("07700900123"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;
    // Nothing left over from the last input on either side.
    dropWhatTheProgramWrote();
    while (::tcflush(computerSide, TCIOFLUSH) != 0) {
        if (errno != EINTR) std::abort();
    }

    static QuietHost host;
    modem sms(host, *settings, {});
    sms.sendSMS(QStringLiteral("Wet"));
    std::size_t at = 0;
    int polls = 0;
    while (sms.isSMSInProgress()) {
        if (at < size) {
            const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
            ++at;
            deliver(data + at, length);
            at += length;
        }
        sms.handleSMSPoll();
        dropWhatTheProgramWrote();
        if (++polls > kMaxPolls) {
            std::fprintf(stderr, "The exchange was still running after %d polls, in step %d.\n",
                         polls, sms.SMSState());
            std::abort();
        }
    }
    return 0;
}
