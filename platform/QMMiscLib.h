#pragma once
// Small shared text and number helpers: rounding a float to a whole number, and a
// cursor-driven cutter that returns the text between two markers, used to walk through
// the fields of fetched pages and of the decoder tools' replies.
//
// Thread-safety: stateless; every operation may be called from any thread. The search
// cursor belongs to the caller.

#include <QString>

/// A range of a text: the index of its first character and its length in characters.
struct QMSearchRange {
    qsizetype location = 0;
    qsizetype length = 0;
};

class QMMiscLib {
public:
    QMMiscLib() = delete;

    /// Rounds to the nearest whole number, halves toward zero (2.5 → 2, −2.5 → −2,
    /// 2.6 → 3). Values beyond the 32-bit integer range saturate at its limits;
    /// NaN gives 0.
    static float QMroundf(float value);

    /// The text between the next `left` marker inside the cursor's range and the
    /// first `right` marker after it, markers compared without regard to case.
    ///
    /// `length` is the number of characters of `source` to consider (clamped to the
    /// text). The cursor is clamped to that span before use, so a cursor left over from
    /// a longer text is safe. On success the cursor points behind the right marker, up
    /// to `length`. When the left marker is missing the result is null and the cursor
    /// becomes {0, 0}; when only the right marker is missing the result is null and the
    /// cursor holds the left marker's range. Text found between adjacent markers is an
    /// empty, non-null string; a missing one is a null string (isNull()).
    static QString getStringWithLeftBound(const QString& left, const QString& right,
                                          const QString& source, qsizetype length,
                                          QMSearchRange& lastRange);
    /// The same with markers compared case-sensitively.
    static QString getStringWithLeftBoundSens(const QString& left, const QString& right,
                                              const QString& source, qsizetype length,
                                              QMSearchRange& lastRange);

private:
    static QString cut(const QString& left, const QString& right, const QString& source,
                       qsizetype length, QMSearchRange& lastRange, Qt::CaseSensitivity cs);
};
