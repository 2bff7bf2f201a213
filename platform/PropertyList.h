#pragma once
// Property lists in their XML form, read into and written from QVariant.
//
//   <dict>     QVariantMap (QVariantHash is written too)   keys in sorted order
//   <array>    QVariantList (QStringList is written too)
//   <string>   QString
//   <integer>  qint64 (all integer types are written; beyond 64 bits signed is an error)
//   <real>     double (float is written as the double it equals)
//   <true/>    bool
//   <data>     QByteArray (base64)
//   <date>     QDateTime in UTC, whole seconds: "2026-12-13T15:04:05Z"
//
// Writing gives the layout the common property-list tools give: the usual XML
// header and DOCTYPE, one element per line, tab indentation. Reals are written in
// their shortest form that reads back to the same double. A value the format cannot
// hold (an empty QVariant, a QPoint, a string with a control character, an integer
// beyond 64 bits signed) fails the whole write with a message saying where it is;
// nothing is dropped silently.
//
// Reading is tolerant where the common tools are (indentation and whitespace,
// comments, a leading '+' or hexadecimal "0x" integers, reals such as "1", "1.5e3",
// "nan", "inf", dates cut short after the year or month, a bare value without the
// <plist> wrapper); anything else malformed fails with the reason and the line and
// column, and never yields part of a value. A key given twice keeps its last value.
// Entity declarations are refused, and nesting deeper than kMaxPropertyListDepth
// containers is refused both ways.
//
// The binary form ("bplist00") is read, never written: months kept by earlier
// releases come in it. It gives the same types (its UTF-16 and ASCII strings are
// both QString, its dates keep milliseconds); null, set and UID objects, integers
// beyond 64 bits signed and anything that points outside the file or contains
// itself fail the read with the reason and the byte offset.
//
// Thread-safety: plain functions without shared state; call them from any thread.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "platform/Status.h"

namespace qnd {

inline constexpr int kMaxPropertyListDepth = 512;

struct [[nodiscard]] PropertyListResult {
    Status status;
    QVariant value;   ///< the root value; invalid unless ok()
    qint64 line = 0;  ///< where malformed input was found (from 1); 0 for other failures
    qint64 column = 0;

    bool ok() const { return status.ok(); }
};

/// Reads a property list from its XML bytes.
PropertyListResult parsePropertyList(const QByteArray& xml);
/// The XML bytes of a property list holding `value`.
Result<QByteArray> serializePropertyList(const QVariant& value);

/// True when the bytes are in the binary form (they start with "bplist").
bool isBinaryPropertyList(const QByteArray& bytes);
/// Reads a property list from its binary bytes; `what` names them in the message.
PropertyListResult parseBinaryPropertyList(const QByteArray& bytes, const QString& what = {});

/// Reads a property-list file, in either form. A missing file gives Status::NotFound; a file that
/// exists but does not read as a property list gives Status::InvalidData (its
/// caller moves it aside rather than replacing it, see SafeFile.h).
PropertyListResult readPropertyListFile(const QString& path);
/// Writes `value` as a property-list file, atomically.
Status writePropertyListFile(const QString& path, const QVariant& value);

}  // namespace qnd
