#pragma once
// One connection to the simulated console: reads the driver's bytes, answers as the
// console does (wake-up, text commands, binary replies, the archive dump with its
// page acknowledgements) and sends the replies through the fault switches.
// Thread-safety: lives on the simulator's one thread; deletes itself when the
// connection ends.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <deque>

class QTcpSocket;

namespace consolesim {

class Console;

class ConsoleSession : public QObject {
    Q_OBJECT
public:
    /// Takes over the socket (re-parents it to the session).
    ConsoleSession(Console& console, QTcpSocket* socket, bool tracing, QObject* parent = nullptr);

private:
    enum class Mode {
        Command,        ///< text lines and wake-ups
        SetTimeData,    ///< the 8 bytes after SETTIME
        DumpBlock,      ///< the 6-byte date block after DMPAFT
        DumpHeaderAck,  ///< the header went out; waiting for ACK to start the pages
        DumpPages,      ///< a page went out; waiting for ACK, NAK or ESC
    };
    struct Piece {
        QByteArray bytes;
        int delay_ms = 0;
    };

    void onReadyRead();
    void handleByte(char c);
    void handleLine(const QByteArray& line);
    void wakeUp(char c);
    void reply(QByteArray bytes, bool wake_up = false);
    void nak();
    void pump();
    void drop(const char* why);
    void sendHeader();
    void sendPage();
    void sendNextLoop();
    void finishSetTime();
    void finishDumpBlock();
    void trace(const QString& text) const;

    Console& console_;
    QTcpSocket* socket_;
    bool trace_;
    bool closing_ = false;
    Mode mode_ = Mode::Command;
    QByteArray line_;
    QByteArray binary_;
    bool swallow_lf_ = false;  ///< a command ended in CR; its LF is not a wake-up
    QList<QList<QByteArray>> dump_;
    int page_ = 0;
    int loops_left_ = 0;
    QTimer loop_timer_;
    QTimer piece_timer_;
    std::deque<Piece> pending_;
};

}  // namespace consolesim
