#pragma once
// The current-conditions words carried inside a reading record.
//
// The text lives inside the record (UTF-8, at most 127 bytes, NUL-terminated)
// rather than behind a reference, so a record stays a plain value: copying one
// while another thread rewrites it can at worst mix an old and a new text, never
// touch freed memory. The stored minute keeps no more than 127 bytes either.
//
// Thread-safety: a plain value.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstring>

struct ConditionsText {
    static constexpr std::size_t kCapacity = 128;  ///< bytes, the closing NUL included

    char utf8[kCapacity] = {};

    QString text() const {
        return QString::fromUtf8(utf8, static_cast<qsizetype>(strnlen(utf8, kCapacity)));
    }
    bool isEmpty() const { return utf8[0] == '\0'; }

    /// Keeps the text, cut to 127 bytes at a character boundary when longer.
    void set(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        qsizetype n = bytes.size();
        if (n > static_cast<qsizetype>(kCapacity - 1)) {
            n = kCapacity - 1;
            // Step back over continuation bytes so no character is cut in half.
            while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
        }
        std::memcpy(utf8, bytes.constData(), static_cast<std::size_t>(n));
        std::memset(utf8 + n, 0, kCapacity - static_cast<std::size_t>(n));
    }
};
