// End to end: the real QND2, offscreen in a scratch home against the console
// simulator, with its data server on, beside a private Avahi daemon (the suite runs
// under scripts/with-avahi): a server that cannot advertise itself closes its
// listener. A client on loopback that connects to the server's port gets one whole
// packet and the close, and the client's own reader finds in it the station's
// reading once the program has one.

#include <gtest/gtest.h>

#include <QTcpSocket>

#include "app/qnd2_fixture.h"
#include "client/PacketReader.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

class QND2DataServer : public QND2Test {};

/// One packet from the first of the server's five ports that answers; empty when
/// none does.
QByteArray fetchPacket() {
    for (quint16 port = 49250; port < 49255; ++port) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(2000)) continue;
        QByteArray packet;
        // The packet ends where the server closes the connection.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            packet += socket.readAll();
        packet += socket.readAll();
        return packet;
    }
    return {};
}

}  // namespace

TEST_F(QND2DataServer, AClientReadsTheStationsReadingFromTheServer) {
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-dataserver-home"));
    SettingsList settings = quietSettings();
    settings.removeIf([](const auto& entry) { return entry.first == QStringLiteral("QNDServer"); });
    settings.append({QStringLiteral("QNDServer"), QStringLiteral("YES")});
    ASSERT_TRUE(writeSettings(home, settings));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    qnd::client::PacketReading read;
    // Within the test runner's own limit, so that a failure shows what QND2 printed.
    ASSERT_TRUE(pollUntil(
        [&] {
            read = qnd::client::readPacket(fetchPacket(), {}, {}, {});
            return read.outcome == qnd::client::PacketOutcome::Accepted &&
                   read.records.weather.got_ext_temperature != 0;
        },
        kStartUpLimit_ms + kSamplesLimit_ms))
        << "no packet with a reading came\n"
        << diagnosis();
    EXPECT_GT(read.records.weather.good_comms, 0u);
    EXPECT_TRUE(read.extremesRead);
}

}  // namespace qnd::test
