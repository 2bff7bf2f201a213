/*
 * Converts styled text to RTF and back. The writer turns the runs into a body first, collecting
 * fonts and colours as it goes, then puts the tables in front of that body. The reader walks the
 * bytes once, keeping a stack of formatting states, one per open brace; each piece of text goes to
 * the place the current state names: the output, the font table, the colour table or nowhere.
 * Tables must come before the text that uses them, since font and colour numbers are looked up as
 * each character arrives.
 */
#include "plugins/stripcomposer/RtfText.h"

#include <QHash>
#include <QStringDecoder>
#include <cctype>
#include <cmath>
#include <vector>

namespace rtftext {

namespace {

// ---- Writing ------------------------------------------------------------------------------

QByteArray escaped(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == u'\n') {
            // The line feed ends the control word and is not text itself, as the reader drops bare
            // line breaks; the space after \tab does the same job.
            out += "\\par\n";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += static_cast<char>(u);
        } else {
            // RTF's \u takes a signed 16-bit number; "?" is the fallback older readers show.
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
        }
    }
    return out;
}

// Gives the body only and fills `fonts` and `colours` in order of first use; a position in these
// lists is the number the body refers to. Every run states all its attributes, so none depends on
// what the run before it left switched on.
QByteArray write(const StyledText& text, QStringList& fonts, QList<QColor>& colours) {
    QByteArray body;
    for (const TextRun& run : text) {
        const TextStyle& s = run.style;
        qsizetype font = fonts.indexOf(s.family);
        if (font < 0) {
            fonts.append(s.family);
            font = fonts.size() - 1;
        }
        // Brought to RGB first, so the same colour given in another colour model can match an
        // entry already listed.
        const QColor colour = s.colour.toRgb();
        qsizetype c = colours.indexOf(colour);
        if (c < 0) {
            colours.append(colour);
            c = colours.size() - 1;
        }
        // RTF counts sizes in half points: 12.5 points is written as \fs25, and 10.3 is rounded to
        // \fs21, which reads back as 10.5. The colour number is one higher than the list position
        // because entry 0 of the table is the automatic colour. The single space ends \cf, so a
        // run that begins with a space keeps its own.
        body += "\\f" + QByteArray::number(font) + "\\fs" +
                QByteArray::number(static_cast<int>(std::lround(s.pointSize * 2.0))) +
                (s.bold ? "\\b" : "\\b0") + (s.italic ? "\\i" : "\\i0") + "\\cf" +
                QByteArray::number(c + 1) + ' ' + escaped(run.text);
    }
    return body;
}

// ---- Reading ------------------------------------------------------------------------------

struct State {
    // What a brace saves and restores. The values here are also those \plain goes back to, apart
    // from the fallback count and the destination, which it leaves alone.
    int font = 0;
    double size = 12.0;
    bool bold = false;
    bool italic = false;
    int colour = 0;  // 0: the automatic colour (black)
    int skipAfterU = 1;
    enum class Dest { Text, FontTable, ColourTable, Skip } dest = Dest::Text;
};

// A single-use parser: run() moves through the input once, and the tables and the output build up
// in the members as it goes.
class Reader {
public:
    explicit Reader(const QByteArray& rtf) : in_(rtf) {}

    qnd::Result<StyledText> run() {
        if (!in_.startsWith("{\\rtf")) {
            return fail(QStringLiteral("The text does not start as RTF does (\"{\\rtf\")."));
        }
        std::vector<State> stack;
        State state;
        bool started = false;
        while (pos_ < in_.size()) {
            const char c = in_.at(pos_);
            if (c == '{') {
                ++pos_;
                // The group starts with a copy of the outer formatting; changes inside it are
                // undone when its brace closes.
                stack.push_back(state);
                started = true;
                if (peek("\\*")) {
                    // A group opened with \* is one a reader may ignore if it does not know it, so
                    // its text is dropped up to the closing brace.
                    state.dest = State::Dest::Skip;
                }
            } else if (c == '}') {
                ++pos_;
                if (stack.empty()) return fail(QStringLiteral("A \"}\" closes no group."));
                // Must come before the outer state is restored, as the destination tells whether a
                // font entry was open. A nested skipped group inside an entry does not end that
                // entry.
                if (state.dest == State::Dest::FontTable) finishFont();
                state = stack.back();
                stack.pop_back();
                if (stack.empty()) break;  // the end of the document
            } else if (c == '\\') {
                ++pos_;
                controlWord(state);
            } else if (c == '\r' || c == '\n') {
                // Bare line breaks only lay out the RTF source; breaks in the text come from \par,
                // \line or an escaped line end.
                ++pos_;
            } else {
                ++pos_;
                text(state, QString(QChar::fromLatin1(c)));
            }
        }
        if (!started || !stack.empty()) {
            return fail(QStringLiteral("The RTF text ends inside a group."));
        }
        // Padding by white space or NUL bytes after the last brace is accepted; anything else is
        // an error.
        for (; pos_ < in_.size(); ++pos_) {
            const char c = in_.at(pos_);
            if (c != '\0' && !std::isspace(static_cast<unsigned char>(c))) {
                return fail(QStringLiteral("There is more after the end of the RTF text."));
            }
        }
        return {qnd::Status::success(), out_};
    }

private:
    static qnd::Result<StyledText> fail(const QString& why) {
        return {qnd::Status::invalidData(why), {}};
    }

    bool peek(const char* what) const { return in_.mid(pos_).startsWith(what); }

    // Called with pos_ just past the backslash. A non-letter makes a one-character symbol;
    // otherwise the letters form a word with an optional signed number. For "\fs24 Hi" it applies
    // "fs" with 24, takes the space, and leaves "Hi" as text.
    void controlWord(State& state) {
        if (pos_ >= in_.size()) return;
        const char c = in_.at(pos_);
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            switch (c) {
                case '\\':
                case '{':
                case '}':
                    text(state, QString(QChar::fromLatin1(c)));
                    break;
                case '~':
                    text(state, QString(QChar(0x00A0)));
                    break;
                case '\'': {
                    const bool ok = pos_ + 2 <= in_.size();
                    // Two hex digits give one byte: \'e9 is 0xE9, the letter "é".
                    const int byte = ok ? in_.mid(pos_, 2).toInt(nullptr, 16) : 0;
                    pos_ += ok ? 2 : 0;
                    text(state, cp1252(static_cast<char>(byte)));
                    break;
                }
                case '\n':
                case '\r':
                    text(state, QStringLiteral("\n"));
                    break;
                case '*':
                    state.dest = State::Dest::Skip;
                    break;
                default:  // \- optional hyphen, \_ and the like: nothing to show
                    break;
            }
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_.at(pos_)))) ++pos_;
        const QByteArray word = in_.mid(start, pos_ - start);
        // Stays false for a lone "-" or a number too big for an int; words that need a number are
        // then ignored.
        bool hasNumber = false;
        int number = 0;
        const qsizetype numStart = pos_;
        if (pos_ < in_.size() &&
            (in_.at(pos_) == '-' || std::isdigit(static_cast<unsigned char>(in_.at(pos_))))) {
            ++pos_;
            while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_.at(pos_))))
                ++pos_;
            number = in_.mid(numStart, pos_ - numStart).toInt(&hasNumber);
        }
        if (pos_ < in_.size() && in_.at(pos_) == ' ') ++pos_;  // the delimiter belongs to the word
        apply(state, word, hasNumber, number);
    }

    // The order of the tests matters. Words that switch destination come first, then those with a
    // meaning inside a table, so \f in the font table names an entry while \f in the text selects
    // one. Words that match nothing have no effect.
    void apply(State& state, const QByteArray& word, bool hasNumber, int n) {
        if (word == "fonttbl") {
            state.dest = State::Dest::FontTable;
        } else if (word == "colortbl") {
            state.dest = State::Dest::ColourTable;
            colours_.clear();
        } else if (word == "stylesheet" || word == "info" || word == "pict" || word == "header" ||
                   word == "footer" || word == "listtable" || word == "listoverridetable" ||
                   word == "expandedcolortbl") {
            state.dest = State::Dest::Skip;
        } else if (state.dest == State::Dest::FontTable) {
            if (word == "f" && hasNumber) {
                // Font entries need not have braces of their own, so a new number also ends the
                // entry before it.
                finishFont();
                fontNumber_ = n;
            }
        } else if (state.dest == State::Dest::ColourTable) {
            if (word == "red") red_ = n;
            if (word == "green") green_ = n;
            if (word == "blue") blue_ = n;
        } else if (word == "f" && hasNumber) {
            state.font = n;
        } else if (word == "fs" && hasNumber) {
            state.size = n / 2.0;
        } else if (word == "b") {
            // \b alone or with a number other than 0 switches on, \b0 switches off; \i works the
            // same way.
            state.bold = !hasNumber || n != 0;
        } else if (word == "i") {
            state.italic = !hasNumber || n != 0;
        } else if (word == "cf" && hasNumber) {
            state.colour = n;
        } else if (word == "plain") {
            state.font = 0;
            state.size = 12.0;
            state.bold = state.italic = false;
            state.colour = 0;
        } else if (word == "uc" && hasNumber) {
            state.skipAfterU = n;
        } else if (word == "u" && hasNumber) {
            // Undoes the writer's signed form: -3 becomes 0xFFFD again. Surrogates arrive as two
            // separate escapes and are appended one after the other.
            text(state, QString(QChar(static_cast<char16_t>(static_cast<qint16>(n)))));
            // Without this the "?" after each escape would show up in the text.
            skipFallback(state.skipAfterU);
        } else if (word == "par" || word == "line") {
            text(state, QStringLiteral("\n"));
        } else if (word == "tab") {
            text(state, QStringLiteral("\t"));
        }
    }

    /// Skips the fallback characters that follow a \u escape.
    void skipFallback(int count) {
        for (int i = 0; i < count && pos_ < in_.size(); ++i) {
            const char c = in_.at(pos_);
            // A brace ends the fallback early, so that group nesting stays balanced.
            if (c == '{' || c == '}') return;
            if (c == '\\') {
                if (pos_ + 1 < in_.size() && in_.at(pos_ + 1) == '\'') {
                    // An escaped byte such as \'80 counts as one character but takes four bytes.
                    pos_ += 4;
                } else {
                    return;  // a control word counts as one, but is left to the reader
                }
            } else {
                ++pos_;
            }
        }
    }

    static QString cp1252(char byte) {
        QStringDecoder decoder("windows-1252");
        if (decoder.isValid()) return decoder.decode(QByteArrayView(&byte, 1));
        // Used when Qt offers no decoder for that code page; the bytes 0x80 to 0x9F then differ
        // from Windows-1252.
        return QString(QChar::fromLatin1(byte));
    }

    // All text passes through here, mostly one character at a time, and the destination of the
    // state decides what becomes of it.
    void text(const State& state, const QString& chars) {
        switch (state.dest) {
            case State::Dest::Skip:
                return;
            case State::Dest::FontTable:
                fontName_ += chars;
                return;
            case State::Dest::ColourTable:
                if (chars == QLatin1String(";")) {
                    // A ";" closes an entry. In "{\colortbl;\red255\green0\blue0;}" the first ";"
                    // comes with no red seen and stores an invalid colour as entry 0, the second
                    // stores red as entry 1, so \cf1 selects red.
                    colours_.append(red_ < 0 ? QColor() : QColor(red_, green_, blue_));
                    red_ = green_ = blue_ = -1;
                }
                return;
            case State::Dest::Text:
                break;
        }
        TextStyle style;
        // A number the font table did not define gives an empty family name.
        style.family = fonts_.value(state.font);
        style.pointSize = state.size;
        style.bold = state.bold;
        style.italic = state.italic;
        const QColor colour = colours_.value(state.colour);
        // Entry 0 and numbers beyond the table both end up here as invalid colours and are drawn
        // black.
        style.colour = colour.isValid() ? colour : QColor(Qt::black);
        styledtext::append(out_, {chars, style});
    }

    // Stores the open font entry and closes it. For "{\f0\fnil Helvetica;}" the gathered name is
    // "Helvetica;", which loses its ";" and is stored under 0. With no entry open it does nothing,
    // so the table's own closing brace does no harm.
    void finishFont() {
        if (fontNumber_ < 0) return;
        QString name = fontName_.trimmed();
        if (name.endsWith(QLatin1Char(';'))) name.chop(1);
        fonts_.insert(fontNumber_, name.trimmed());
        fontNumber_ = -1;
        fontName_.clear();
    }

    // A reference, not a copy: the bytes must outlive the reader, as they do within read().
    const QByteArray& in_;
    qsizetype pos_ = 0;
    StyledText out_;
    QHash<int, QString> fonts_;
    int fontNumber_ = -1;
    QString fontName_;
    QList<QColor> colours_;
    // -1 means the component has not been given since the last ";".
    int red_ = -1, green_ = -1, blue_ = -1;
};

}  // namespace

QByteArray write(const StyledText& text) {
    QStringList fonts;
    QList<QColor> colours;
    // Has to run before the tables are written, since it is what fills them.
    const QByteArray body = write(text, fonts, colours);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil " + escaped(fonts.at(i)) + ";}";
    }
    // The ";" straight after \colortbl is the empty entry 0, which moves the listed colours to 1
    // and up.
    out += "}\n{\\colortbl;";
    for (const QColor& c : colours) {
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
               "\\blue" + QByteArray::number(c.blue()) + ';';
    }
    out += "}\n\\pard\\plain " + body + "}";
    return out;
}

qnd::Result<StyledText> read(const QByteArray& rtf) {
    return Reader(rtf).run();
}

}  // namespace rtftext
