#pragma once
// A web weather station on loopback, in the test's own process: it serves its
// readings as a table page at "/get_public_tbl.cgi?A=1" (anything else is 404),
// with values the test sets. Switches make it misbehave as stations and wrong
// addresses do: a key left out, a value that is no number, a connection
// accepted and never answered, a page far too long, a page that is not a
// station's.
//
// It answers from the event loop of the thread it was made on: a test that reads
// it from that thread reads it through a local event loop (as the driver does),
// or lets the loop run while another process reads it.
//
// Thread-safety: the test's thread only.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace qnd::test {

class TablePageServer : public QObject {
public:
    enum class Mode {
        Normal,          ///< the table page
        NeverAnswer,     ///< accepts, reads the request, stays silent
        HugePage,        ///< a page of hugePageBytes(), its length not announced
        HugeAnnounced,   ///< the same with its length in the headers
        NotStationPage,  ///< a web page without the station's table
    };

    /// The keys a station's page holds, in its order, with plausible values.
    static QList<QPair<QString, QString>> defaultRows();
    /// A station page holding these rows (key, value text).
    static QByteArray page(const QList<QPair<QString, QString>>& rows);

    TablePageServer();
    ~TablePageServer() override;

    bool isListening() const;
    int port() const;
    /// "127.0.0.1:<port>", as the user gives the station's address.
    QString address() const;

    /// Sets the value text of a key; a key the page does not hold yet is added at its end.
    void setValue(const QString& key, const QString& text);
    void setValue(const QString& key, double value);
    /// The key and its value are left out of the page.
    void omitKey(const QString& key);
    /// The page's rows from now on.
    void setRows(const QList<QPair<QString, QString>>& rows) { rows_ = rows; }
    void setMode(Mode mode) { mode_ = mode; }
    void setHugePageBytes(qint64 bytes) { huge_bytes_ = bytes; }
    qint64 hugePageBytes() const { return huge_bytes_; }

    /// The request lines received ("GET /x HTTP/1.1").
    const QStringList& requests() const { return requests_; }
    /// Connections accepted.
    int connections() const { return connections_; }

private:
    void accept();
    void serve(QTcpSocket* socket);
    void reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
               bool announceLength);

    QTcpServer* server_;
    QList<QPair<QString, QString>> rows_;
    Mode mode_ = Mode::Normal;
    qint64 huge_bytes_ = 10 * 1024 * 1024;
    QStringList requests_;
    int connections_ = 0;
};

}  // namespace qnd::test
