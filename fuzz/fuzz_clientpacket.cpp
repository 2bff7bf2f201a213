// Fuzz target: the remote client's reader of the data server's reply
// (client/PacketReader), over whatever bytes come back on the client's connection.
// The input is read as two replies in a row, the second over the records the first
// left, as the client reads one poll after another; the first byte chooses the units
// and the local minute, the rest is split in two at a point the second byte chooses.

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

#include "client/PacketReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qnd::fuzz::initialize(argc, argv);
    return 0;
}

using namespace qnd::client;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;
    const std::uint8_t choice = data[0];
    DisplayUnits units;
    units.imperial = (choice & 1) != 0;
    units.cloudBaseMetres = (choice & 2) != 0;
    // Around midnight and 00:05, where the re-seed rule acts.
    const LocalMinute first{1 + (choice >> 4), (choice & 4) ? 0 : 23, (choice & 8) ? 5 : 59};
    const LocalMinute second{first.dayOfMonth + 1, 0, 5};

    const QByteArrayView rest(reinterpret_cast<const char*>(data + 2),
                              static_cast<qsizetype>(size - 2));
    // The split falls anywhere in the rest, in steps of a 256th.
    const qsizetype cut = rest.size() * data[1] / 255;
    const QByteArrayView one = rest.first(cut);
    const QByteArrayView two = rest.sliced(cut);

    const PacketReading a = readPacket(one, ClientRecords{}, units, first);
    static_cast<void>(readPacket(two, a.records, units, second));
    // The whole input as one reply too: the common case of one poll.
    static_cast<void>(readPacket(rest, ClientRecords{}, units, first));
    return 0;
}
