// Fuzz target: the property-list reader (platform/PropertyList) over a file's bytes,
// as the station driver reads its channel names and the tool manager its decoder
// list. A list that reads must also write, and what is written must read back and
// write again unchanged: the program rewrites these files from what it read.

#include <QByteArray>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "platform/PropertyList.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qnd::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qnd::PropertyListResult read = qnd::parsePropertyList(bytes);
    if (!read.ok()) return 0;
    const qnd::Result<QByteArray> written = qnd::serializePropertyList(read.value);
    // A value read may still be one the writer refuses (a string holding a control
    // character); that is reported, never written half.
    if (!written.ok()) return 0;
    const qnd::PropertyListResult again = qnd::parsePropertyList(written.value);
    if (!again.ok()) {
        std::fprintf(stderr, "written property list does not read back: %s\n",
                     qPrintable(again.status.message()));
        std::abort();
    }
    // Written once more it must not change: nothing is lost or altered on the way.
    const qnd::Result<QByteArray> rewritten = qnd::serializePropertyList(again.value);
    if (!rewritten.ok() || rewritten.value != written.value) {
        std::fprintf(stderr, "property list changes when written again\n");
        std::abort();
    }
    return 0;
}
