/*
 * Serves readings as an HTML table over plain HTTP on loopback. accept() hooks up each new socket,
 * serve() collects bytes until the headers are complete, notes the request line and picks an
 * answer by mode, and reply() writes it and closes. Rows and mode are read when a request
 * completes, so a change made by the test shows in the next answer. Each connection gets one
 * answer at most.
 */
#include "peers/TablePageServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/CFormat.h"

namespace qnd::test {

namespace {

const QByteArray kPagePath = QByteArrayLiteral("/get_public_tbl.cgi?A=1");
const QByteArray kHeaderEnd = QByteArrayLiteral("\r\n\r\n");

QByteArray row(const QString& key, const QString& value) {
    return QByteArrayLiteral("<tr><td><name>") + key.toUtf8() +
           QByteArrayLiteral("</name></td><td><data>") + value.toUtf8() +
           QByteArrayLiteral("</data></td></tr>\n");
}

}  // namespace

QList<QPair<QString, QString>> TablePageServer::defaultRows() {
    return {
        {QStringLiteral("RecNbr"), QStringLiteral("48211")},
        {QStringLiteral("BattV"), QStringLiteral("12.9")},
        {QStringLiteral("AirTemp_C"), QStringLiteral("18.4")},
        {QStringLiteral("RH"), QStringLiteral("64")},
        {QStringLiteral("BPoffset_KPa"), QStringLiteral("1.2")},
        {QStringLiteral("Barometer_KPa"), QStringLiteral("101.3")},
        {QStringLiteral("WindSpeed_ms"), QStringLiteral("3.5")},
        {QStringLiteral("WindDirect_deg"), QStringLiteral("225")},
        {QStringLiteral("Solar"), QStringLiteral("412")},
        {QStringLiteral("RainYearly_mm"), QStringLiteral("316.4")},
    };
}

QByteArray TablePageServer::page(const QList<QPair<QString, QString>>& rows) {
    QByteArray body =
        QByteArrayLiteral("<html><head><title>Public table</title></head><body>\n<table>\n");
    for (const auto& [key, value] : rows) body += row(key, value);
    body += QByteArrayLiteral("</table>\n</body></html>\n");
    return body;
}

TablePageServer::TablePageServer() : server_(new QTcpServer(this)), rows_(defaultRows()) {
    connect(server_, &QTcpServer::newConnection, this, &TablePageServer::accept);
    // Port 0 lets the system pick a free port, so tests running side by side do not collide. A
    // failed listen shows only in isListening().
    server_->listen(QHostAddress::LocalHost, 0);
}

TablePageServer::~TablePageServer() = default;

bool TablePageServer::isListening() const {
    return server_->isListening();
}

int TablePageServer::port() const {
    return server_->serverPort();
}

QString TablePageServer::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void TablePageServer::setValue(const QString& key, const QString& text) {
    // Only the first row with this key changes, and it keeps its place in the page. If setRows()
    // brought in duplicates, the later ones keep their text, while omitKey() removes them all.
    for (auto& [k, v] : rows_) {
        if (k == key) {
            v = text;
            return;
        }
    }
    rows_.append({key, text});
}

void TablePageServer::setValue(const QString& key, double value) {
    // Up to ten significant digits and no trailing zeros: 12.90 goes out as "12.9", 18.0 as "18".
    setValue(key, qnd::cformat("%.10g", value));
}

void TablePageServer::omitKey(const QString& key) {
    rows_.removeIf([&](const QPair<QString, QString>& r) { return r.first == key; });
}

void TablePageServer::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        ++connections_;
        // Deletion waits for the event loop, because the socket can disconnect while serve() or
        // reply() is still using it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    }
}

// Runs at every arrival of bytes. What is known about a request so far lives in properties of its
// socket, so connections do not mix and the state goes when the socket does.
void TablePageServer::serve(QTcpSocket* socket) {
    // The request is read whole (headers only: a GET has no body) before it is answered.
    if (socket->property("answered").toBool()) return;
    // A request may come in pieces, so the new bytes join the earlier ones before the search for
    // the blank line; the end mark itself may be split.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains(kHeaderEnd)) return;
    // Set before any answer, so later bytes on this connection are ignored and its request is
    // recorded once, also in the mode that stays silent.
    socket->setProperty("answered", true);

    // The line break is sure to be found, since the header end checked above begins with one.
    const QByteArray line = request.left(request.indexOf("\r\n"));
    requests_.append(QString::fromLatin1(line));
    if (mode_ == Mode::NeverAnswer) return;  // the connection stays open, silent

    const QList<QByteArray> parts = line.split(' ');
    // The path must match with its query: "GET /get_public_tbl.cgi?A=1 HTTP/1.1" splits into three
    // parts and passes, "A=2" gets the 404. This comes before the switch, so a wrong path is a 404
    // in the huge and router modes too.
    if (parts.size() < 2 || parts.at(0) != "GET" || parts.at(1) != kPagePath) {
        reply(socket, QByteArrayLiteral("404 Not Found"), QByteArrayLiteral("Not found\n"), true);
        return;
    }
    switch (mode_) {
        case Mode::Normal:
            reply(socket, "200 OK", page(rows_), true);
            return;
        case Mode::NotStationPage:
            reply(socket, "200 OK",
                  QByteArrayLiteral(
                      "<html><body><h1>Router setup</h1><p>Log in.</p></body></html>\n"),
                  true);
            return;
        case Mode::HugePage:
        case Mode::HugeAnnounced: {
            // A station's page at the front, then filler far past any real page.
            QByteArray body = page(rows_);
            // Spaces bring the body up to exactly huge_bytes_. When that is less than the real
            // page, the filler is empty and the page goes out whole.
            body += QByteArray(std::max<qint64>(0, huge_bytes_ - body.size()), ' ');
            reply(socket, "200 OK", body, mode_ == Mode::HugeAnnounced);
            return;
        }
        // Already handled above; listed so that the switch names each mode.
        case Mode::NeverAnswer:
            return;
    }
}

void TablePageServer::reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
                            bool announceLength) {
    QByteArray head = QByteArrayLiteral("HTTP/1.1 ") + status +
                      QByteArrayLiteral("\r\nContent-Type: text/html; charset=utf-8\r\n");
    // The length counts bytes of the encoded body, not characters.
    if (announceLength) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += QByteArrayLiteral("Connection: close\r\n\r\n");
    socket->write(head);
    socket->write(body);
    // Closed once everything is sent: the end of the body when its length is not
    // announced. A reader that gives up first makes the close come sooner.
    socket->disconnectFromHost();
}

}  // namespace qnd::test
