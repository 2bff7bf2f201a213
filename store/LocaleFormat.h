#pragma once
// Texts shown to the user that are built from printf-style formats looked up in
// the program's string table ("%.1f%@ %@", "\tMaximum: 28 days: %-7.1f ...").
//
// The format comes from a translation file, so it is never handed to printf as it
// stands: it is read here conversion by conversion, and each conversion takes the
// next argument of the list (or the argument "n$" names). A conversion that does
// not fit its argument prints the argument in its own way, a missing argument
// prints nothing, and an unknown conversion stays in the text as written: a bad
// translation gives a wrong-looking text, never a crash.
//
// Numbers are printed with printf's rounding and the user's decimal sign (the
// process's default QLocale), without digit grouping; "%@" and "%s" take texts.
//
// Thread-safety: stateless; every function may be called from any thread.

#include <QString>
#include <initializer_list>

namespace textformat {

/// One argument of a format: a number, a whole number or a text.
class Arg {
public:
    enum class Kind { Number, Integer, Text };

    Arg(double v) : kind_(Kind::Number), number_(v) {}       // NOLINT: implicit by design
    Arg(float v) : kind_(Kind::Number), number_(v) {}        // NOLINT
    Arg(int v) : kind_(Kind::Integer), integer_(v) {}        // NOLINT
    Arg(long long v) : kind_(Kind::Integer), integer_(v) {}  // NOLINT
    Arg(const QString& v) : kind_(Kind::Text), text_(v) {}   // NOLINT
    Arg(const char* v) : kind_(Kind::Text), text_(QString::fromUtf8(v)) {}  // NOLINT

    Kind kind() const { return kind_; }
    double number() const {
        return kind_ == Kind::Integer ? static_cast<double>(integer_) : number_;
    }
    long long integer() const;
    const QString& text() const { return text_; }

private:
    Kind kind_;
    double number_ = 0.0;
    long long integer_ = 0;
    QString text_;
};

/// The format with its conversions replaced by the arguments, numbers in the
/// user's locale.
QString format(const QString& format, std::initializer_list<Arg> args);

/// The string-table text of `key` in `context`; the key itself when the table has
/// no entry for it.
QString lookUp(const char* context, const char* key);

/// lookUp() then format().
QString tr(const char* context, const char* key, std::initializer_list<Arg> args);

}  // namespace textformat
