// Fuzz target: the importer's reader of the import script's output
// (importer/ImportRunState), over the bytes of the script's standard output as they
// arrive in pieces. The first byte chooses the piece size and whether the run ends
// normally or is aborted, the second the most kept of a line (small, so that lines
// cut at it come often); the rest is the output.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "importer/ImportRunState.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qnd::fuzz::initialize(argc, argv);
    return 0;
}

namespace {

// What the window relies on, whatever the script wrote: no more than a line's cap is
// ever held.
void check(const qnd::importer::ImportRunState& state) {
    if (state.progress() < 0 || state.progress() > 100) std::abort();
    if (state.totalFiles() < 1) std::abort();
    if (state.numberOfErrors() < 0 || state.numberOfBackedUpFiles() < 0) std::abort();
    if (state.pending().size() > state.maxLineBytes()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;
    const std::size_t piece = (data[0] & 0x7F) + 1;
    const bool aborted = (data[0] & 0x80) != 0;
    const qsizetype cap = qsizetype{data[1]} + 1;
    const char* output = reinterpret_cast<const char*>(data + 2);
    const std::size_t length = size - 2;

    qnd::importer::ImportRunState state(cap);
    for (std::size_t at = 0; at < length; at += piece) {
        const std::size_t n = length - at < piece ? length - at : piece;
        static_cast<void>(state.dataBack(QByteArray(output + at, static_cast<qsizetype>(n))));
        check(state);
    }
    state.finish(aborted);
    check(state);
    if (!state.pending().isEmpty()) std::abort();  // the end leaves nothing unread
    return 0;
}
