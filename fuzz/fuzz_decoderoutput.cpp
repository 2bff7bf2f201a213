// Fuzz target: the reader of the decoder tools' replies (core/DecoderOutput), over a
// tool's output bytes, read the three ways the program reads them: the version reply
// when a tool is registered, the readings of a weather lookup, and the list of places
// a location lookup gives, record after record.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/tools/DecoderOutput.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qnd::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = DecoderOutput::removeNewlines(DecoderOutput::decode(bytes));

    int protocol = 0;
    DecoderOutput::decode_int(text, QStringLiteral("protocolversion:"), protocol);
    QString name;
    DecoderOutput::decode_string(text, QStringLiteral("decodername:"), name);
    DecoderOutput::decode_string(text, QStringLiteral("authorname:"), name);

    static const QString kReadings[] = {
        QStringLiteral("OBS.temperature:"), QStringLiteral("OBS.dewpoint:"),
        QStringLiteral("OBS.pressure:"),    QStringLiteral("OBS.precipitation:"),
        QStringLiteral("OBS.windspeed:"),   QStringLiteral("OBS.winddirection:"),
    };
    for (const QString& key : kReadings) {
        float value = 0.0f;
        DecoderOutput::decode_float(text, key, value);
    }
    QString conditions;
    DecoderOutput::decode_string(text, QStringLiteral("OBS.currentconditions:"), conditions);

    QMSearchRange cursor = DecoderOutput::startOfSearch(text);
    for (;;) {
        QString service, city, code;
        if (!DecoderOutput::nextString(text, QStringLiteral("service:"), cursor, service) ||
            !DecoderOutput::nextString(text, QStringLiteral("location:"), cursor, city) ||
            !DecoderOutput::nextString(text, QStringLiteral("url:"), cursor, code)) {
            break;
        }
    }
    return 0;
}
