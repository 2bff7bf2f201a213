// The binary form of property lists ("bplist00"), read only: months kept by earlier
// releases come in it, and nothing of ours writes it.
//
// Layout: the 8-byte magic, the objects, a table of object offsets, and a 32-byte
// trailer naming the widths of offsets and object references, the number of
// objects, the root object and where the offset table starts. Every offset, count
// and reference is checked against the file before it is used, a container that
// contains itself is refused, and an object referenced from several places is
// decoded once (its QVariant is shared), so a crafted file can neither read outside
// its bytes nor blow up in memory.

#include <QDateTime>
#include <QLoggingCategory>
#include <QTimeZone>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/PropertyList.h"

namespace qnd {

namespace {

Q_LOGGING_CATEGORY(lcBinaryPlist, "qnd.plist")

constexpr char kMagic[] = "bplist00";
constexpr qint64 kMagicSize = 8;
constexpr qint64 kTrailerSize = 32;
// Binary dates count seconds from 1 January 2001, 00:00:00 UTC.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// Every step returns false on failure after noting the reason through fail(), and callers pass
// that false straight up. read() checks the frame first, then object() and decode() call each
// other through array() and dictionary() as references are followed from the root. A reader serves
// one read only: error_ is never cleared, so a second read() would keep the first failure's
// message.
class BinaryReader {
public:
    // The reader borrows the bytes without holding a share of them, so the QByteArray has to
    // outlive it unchanged.
    explicit BinaryReader(const QByteArray& bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData())), size_(bytes.size()) {}

    bool read(QVariant* root) {
        // The size test must come first, because memcmp would otherwise read past the end of a
        // shorter input.
        if (size_ < kMagicSize || std::memcmp(data_, kMagic, kMagicSize) != 0) {
            return fail(QStringLiteral("it does not start with \"bplist00\""), 0);
        }
        // This guarantees that the trailer does not overlap the magic, so the subtraction in
        // readTrailer() yields at least 9.
        if (size_ < kMagicSize + 1 + kTrailerSize) {
            return fail(QStringLiteral("it is too short to hold a trailer"), size_);
        }
        if (!readTrailer()) return false;
        // Both tables are indexed by object number. Their size is bounded by the input, since
        // readTrailer() has already limited the count to what the offset table can hold.
        state_.assign(static_cast<std::size_t>(objectCount_), State::Unread);
        values_.assign(static_cast<std::size_t>(objectCount_), QVariant());
        return object(rootObject_, 0, root);
    }

    const QString& error() const { return error_; }
    qint64 errorOffset() const { return errorOffset_; }

private:
    enum class State : unsigned char { Unread, Reading, Read };

    // Does no bounds check of its own: callers must have shown that the width bytes at pos lie
    // inside the data, and that width is at most 8. The bytes 0x01 0x02 give 0x0102, or 258, on
    // hosts of either byte order.
    quint64 bigEndian(qint64 pos, int width) const {
        quint64 v = 0;
        for (int i = 0; i < width; ++i) v = (v << 8) | data_[pos + i];
        return v;
    }

    bool readTrailer() {
        const qint64 t = size_ - kTrailerSize;
        offsetWidth_ = data_[t + 6];
        refWidth_ = data_[t + 7];
        const quint64 count = bigEndian(t + 8, 8);
        const quint64 root = bigEndian(t + 16, 8);
        const quint64 table = bigEndian(t + 24, 8);
        // Has to precede the division below, which a width of 0 would break, and keeps bigEndian()
        // within its 64 bits.
        if (offsetWidth_ < 1 || offsetWidth_ > 8 || refWidth_ < 1 || refWidth_ > 8) {
            return fail(QStringLiteral("the trailer gives offsets of %1 bytes and references of "
                                       "%2 bytes")
                            .arg(offsetWidth_)
                            .arg(refWidth_),
                        t + 6);
        }
        // The table must leave at least one byte for objects after the magic and may not begin
        // inside the trailer. The comparison is unsigned, so a huge 64-bit value is refused before
        // it is cast to a signed one.
        if (table < quint64(kMagicSize) + 1 || table > quint64(t)) {
            return fail(QStringLiteral("the offset table would start outside the file"), t + 24);
        }
        // Dividing the space avoids the overflow that count times width could cause. With the
        // trailer at 68, the table at 60 and 2-byte offsets there is room for 4 objects, so a
        // count of 5 is refused.
        const quint64 room = (quint64(t) - table) / quint64(offsetWidth_);
        if (count == 0 || count > room) {
            return fail(QStringLiteral("the trailer counts %1 objects, the offset table has room "
                                       "for %2")
                            .arg(count)
                            .arg(room),
                        t + 8);
        }
        if (root >= count) {
            return fail(QStringLiteral("the root object %1 is not among the %2 objects")
                            .arg(root)
                            .arg(count),
                        t + 16);
        }
        objectCount_ = qint64(count);
        rootObject_ = qint64(root);
        tableStart_ = qint64(table);
        return true;
    }

    // The first byte after the object area: objects and their contents lie before
    // the offset table.
    qint64 objectsEnd() const { return tableStart_; }

    // ref must already be below objectCount_, which keeps the table entry itself inside the file;
    // only the offset stored there is checked here.
    bool offsetOf(qint64 ref, qint64* pos) {
        const quint64 off = bigEndian(tableStart_ + ref * offsetWidth_, offsetWidth_);
        if (off < quint64(kMagicSize) || off >= quint64(objectsEnd())) {
            return fail(QStringLiteral("object %1 would lie outside the object area").arg(ref),
                        tableStart_ + ref * offsetWidth_);
        }
        *pos = qint64(off);
        return true;
    }

    // The count of a marker whose low nibble is `low`: the nibble itself, or, for 15,
    // the integer object that follows the marker. `*pos` moves past what was read.
    bool countOf(int low, qint64* pos, qint64* count) {
        if (low != 0xF) {
            *count = low;
            return true;
        }
        if (*pos >= objectsEnd()) return fail(QStringLiteral("a count is cut short"), *pos);
        // The count's own marker encodes its width as a power of two: 0x11 means 2 bytes, so 0x11
        // 0x01 0x00 after the object's marker gives a count of 256 and moves pos on by 3.
        const int marker = data_[*pos];
        const int width = 1 << (marker & 0xF);
        if ((marker & 0xF0) != 0x10 || width > 8) {
            return fail(QStringLiteral("a count is not a plain integer"), *pos);
        }
        if (*pos + 1 + width > objectsEnd()) {
            return fail(QStringLiteral("a count is cut short"), *pos);
        }
        const quint64 v = bigEndian(*pos + 1, width);
        // Refusing the top half of the range keeps the count from turning negative in the cast,
        // which fits() relies on.
        if (v > quint64(std::numeric_limits<qint64>::max())) {
            return fail(QStringLiteral("a count is out of range"), *pos);
        }
        *count = qint64(v);
        *pos += 1 + width;
        return true;
    }

    // Whether `count` items of `itemSize` bytes fit between `pos` and the object area's end.
    bool fits(qint64 pos, qint64 count, qint64 itemSize, qint64 marker) {
        // Written as a division because count times itemSize could overflow for a count read from
        // the file. Both callers pass a pos no greater than objectsEnd(), so the remaining space
        // is never negative.
        if (count <= (objectsEnd() - pos) / itemSize) return true;
        return fail(QStringLiteral("an object runs past the object area"), marker);
    }

    // The reference bytes were covered by fits() before the container was entered, so only the
    // number they hold needs checking. That check is what makes it usable as an index into state_
    // and values_.
    bool reference(qint64 pos, qint64* ref) {
        const quint64 r = bigEndian(pos, refWidth_);
        if (r >= quint64(objectCount_)) {
            return fail(QStringLiteral("a reference to object %1 of %2").arg(r).arg(objectCount_),
                        pos);
        }
        *ref = qint64(r);
        return true;
    }

    // The state is kept per object number. Unread becomes Reading while the contents are decoded
    // and Read once they are complete, so meeting Reading again means the object was reached from
    // within itself. An array numbered 3 that lists object 3 fails this way instead of recursing
    // without end.
    bool object(qint64 ref, int depth, QVariant* out) {
        const auto i = static_cast<std::size_t>(ref);
        if (state_[i] == State::Read) {
            *out = values_[i];
            return true;
        }
        qint64 pos = 0;
        if (!offsetOf(ref, &pos)) return false;
        if (state_[i] == State::Reading) {
            return fail(QStringLiteral("object %1 contains itself").arg(ref), pos);
        }
        state_[i] = State::Reading;
        // On failure the state stays at Reading, which does no harm because the failure ends the
        // whole read.
        if (!decode(pos, depth, out)) return false;
        state_[i] = State::Read;
        values_[i] = *out;
        return true;
    }

    // The marker's high nibble picks the kind and its low nibble carries a size or count. pos
    // starts just behind the marker; at stays on it for error offsets. offsetOf() has already
    // placed at inside the object area, so reading the marker is within bounds.
    bool decode(qint64 at, int depth, QVariant* out) {
        const int marker = data_[at];
        const int high = marker >> 4;
        const int low = marker & 0xF;
        qint64 pos = at + 1;
        switch (high) {
            case 0x0:
                if (marker == 0x08 || marker == 0x09) {
                    *out = QVariant(marker == 0x09);
                    return true;
                }
                return fail(QStringLiteral("a null or fill object is not a value"), at);
            case 0x1:
                return integer(at, low, out);
            case 0x2: {
                // The nibble is the power of two of the width, so 2 stands for 4 bytes and 3 for
                // 8.
                if (low != 2 && low != 3) {
                    return fail(QStringLiteral("a real of %1 bytes").arg(1 << low), at);
                }
                double v = 0;
                if (!real(pos, low == 2 ? 4 : 8, at, &v)) return false;
                *out = QVariant(v);
                return true;
            }
            case 0x3: {
                double v = 0;
                if (low != 3 || !real(pos, 8, at, &v)) {
                    // When real() failed it has already recorded a reason, and only a wrong width
                    // still needs one.
                    return error_.isEmpty() ? fail(QStringLiteral("a malformed date"), at) : false;
                }
                const double ms = (v + kSecondsFrom1970To2001) * 1000.0;
                // The limit lies below the largest qint64, about 9.22e18, so llround() cannot
                // overflow; NaN and infinity are caught by the first test. A stored 1.5 becomes
                // 978307201500 ms.
                if (!std::isfinite(ms) || std::fabs(ms) > 8.0e18) {
                    return fail(QStringLiteral("a date out of range"), at);
                }
                *out = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), QTimeZone::utc());
                return true;
            }
            case 0x4:
            case 0x5:
            case 0x6: {
                qint64 count = 0;
                if (!countOf(low, &pos, &count)) return false;
                // For 0x6 the count is in UTF-16 units, not bytes, so 5 units need 10 bytes.
                const qint64 unit = high == 0x6 ? 2 : 1;
                if (!fits(pos, count, unit, at)) return false;
                const char* bytes = reinterpret_cast<const char*>(data_ + pos);
                if (high == 0x4) {
                    *out = QByteArray(bytes, count);
                } else if (high == 0x5) {
                    *out = QString::fromLatin1(bytes, count);
                } else {
                    QString text(count, Qt::Uninitialized);
                    for (qint64 k = 0; k < count; ++k) {
                        // Units are assembled from big-endian bytes one by one, as the data may be
                        // unaligned and the host little-endian. Surrogate pairs pass through as
                        // two units.
                        text[k] = QChar(char16_t(bigEndian(pos + 2 * k, 2)));
                    }
                    *out = text;
                }
                return true;
            }
            case 0xA:
            case 0xD: {
                // The root has depth 0, so containers at depths 0 to 511 are accepted. This also
                // bounds the recursion, and with it the stack used.
                if (depth >= kMaxPropertyListDepth) {
                    return fail(QStringLiteral("containers are nested more than %1 deep")
                                    .arg(kMaxPropertyListDepth),
                                at);
                }
                qint64 count = 0;
                if (!countOf(low, &pos, &count)) return false;
                // A dictionary entry takes two references, one for the key and one for the value.
                const qint64 refs = high == 0xD ? 2 : 1;
                if (!fits(pos, count, refs * refWidth_, at)) return false;
                return high == 0xA ? array(pos, count, depth, out)
                                   : dictionary(pos, count, depth, at, out);
            }
            default:
                return fail(QStringLiteral("an object of kind 0x%1 is not a property-list value")
                                .arg(marker, 2, 16, QLatin1Char('0')),
                            at);
        }
    }

    bool integer(qint64 at, int low, QVariant* out) {
        // The width is 2 to the power of low, so 4 means 16 bytes, the widest form handled.
        if (low > 4) return fail(QStringLiteral("an integer of %1 bytes").arg(1 << low), at);
        const int width = 1 << low;
        if (at + 1 + width > objectsEnd()) {
            return fail(QStringLiteral("an integer is cut short"), at);
        }
        // Widths of 1, 2 and 4 bytes are read as unsigned, while 8 bytes are signed: 0x10 0xFF
        // gives 255, but 0x13 followed by eight 0xFF bytes gives -1.
        if (width < 8) {
            *out = QVariant::fromValue<qint64>(qint64(bigEndian(at + 1, width)));
            return true;
        }
        if (width == 8) {
            *out = QVariant::fromValue<qint64>(qint64(bigEndian(at + 1, 8)));
            return true;
        }
        // Sixteen bytes, signed: it must be the sign extension of its low eight.
        const quint64 upper = bigEndian(at + 1, 8);
        const quint64 lower = bigEndian(at + 9, 8);
        const bool negative = (lower >> 63) != 0;
        // For 2 to the power of 63 the lower half has its top bit set while the upper half is
        // zero, so it is refused rather than read as a negative number.
        if (upper != (negative ? ~quint64(0) : 0)) {
            return fail(QStringLiteral("an integer beyond 64 bits signed"), at);
        }
        *out = QVariant::fromValue<qint64>(qint64(lower));
        return true;
    }

    bool real(qint64 pos, int width, qint64 at, double* v) {
        if (pos + width > objectsEnd()) return fail(QStringLiteral("a real is cut short"), at);
        // bigEndian() leaves the bit pattern in host order, and memcpy then reinterprets it as a
        // floating-point number without breaking aliasing rules.
        const quint64 bits = bigEndian(pos, width);
        if (width == 4) {
            const auto b32 = quint32(bits);
            float f = 0;
            std::memcpy(&f, &b32, sizeof f);
            *v = double(f);
        } else {
            std::memcpy(v, &bits, sizeof *v);
        }
        return true;
    }

    bool array(qint64 pos, qint64 count, int depth, QVariant* out) {
        QVariantList list;
        // The reservation cannot be inflated by a forged count, since decode() has checked that
        // all the references fit in the object area.
        list.reserve(count);
        for (qint64 k = 0; k < count; ++k) {
            qint64 ref = 0;
            QVariant item;
            if (!reference(pos + k * refWidth_, &ref) || !object(ref, depth + 1, &item)) {
                return false;
            }
            list.append(std::move(item));
        }
        *out = std::move(list);
        return true;
    }

    bool dictionary(qint64 pos, qint64 count, int depth, qint64 at, QVariant* out) {
        QVariantMap map;
        // All key references come first, then all value references in the same order. With 2
        // entries, 1-byte references and pos 20, the keys are at 20 and 21 and their values at 22
        // and 23.
        const qint64 values = pos + count * refWidth_;
        for (qint64 k = 0; k < count; ++k) {
            qint64 keyRef = 0, valueRef = 0;
            QVariant key, value;
            if (!reference(pos + k * refWidth_, &keyRef) || !object(keyRef, depth + 1, &key)) {
                return false;
            }
            if (key.typeId() != QMetaType::QString) {
                return fail(QStringLiteral("a dictionary key is not a string"), at);
            }
            if (!reference(values + k * refWidth_, &valueRef) ||
                !object(valueRef, depth + 1, &value)) {
                return false;
            }
            // insert() replaces an existing entry, so of two equal keys the later one wins.
            map.insert(key.toString(), std::move(value));
        }
        *out = std::move(map);
        return true;
    }

    // Keeps the first failure only, which is the most precise one. Returning false lets callers
    // write the check and the exit as one statement.
    bool fail(const QString& message, qint64 offset) {
        if (error_.isEmpty()) {
            error_ = message;
            errorOffset_ = offset;
        }
        return false;
    }

    const unsigned char* data_;
    qint64 size_;
    int offsetWidth_ = 0;
    int refWidth_ = 0;
    qint64 objectCount_ = 0;
    qint64 rootObject_ = 0;
    qint64 tableStart_ = 0;
    // Both vectors stay empty until the trailer has been accepted, so object() must not be called
    // before that.
    std::vector<State> state_;
    std::vector<QVariant> values_;
    QString error_;
    qint64 errorOffset_ = 0;
};

}  // namespace

// Tests the family prefix without the version digits: data starting with "bplist01" counts as
// binary here and is then refused by read() with a clear message.
bool isBinaryPropertyList(const QByteArray& bytes) {
    return bytes.startsWith("bplist");
}

PropertyListResult parseBinaryPropertyList(const QByteArray& bytes, const QString& what) {
    BinaryReader reader(bytes);
    QVariant root;
    if (reader.read(&root)) return {Status::success(), std::move(root), 0, 0};
    // The three texts go into one arg() call, which substitutes them in a single pass, so a
    // percent sequence inside the caller's name is left as it is.
    const QString message = QStringLiteral("%1 is not a valid binary property list: %2 (byte %3).")
                                .arg(what.isEmpty() ? QStringLiteral("The data") : what,
                                     reader.error(), QString::number(reader.errorOffset()));
    qCWarning(lcBinaryPlist).noquote() << message;
    return {Status::invalidData(message), QVariant(), 0, 0};
}

}  // namespace qnd
