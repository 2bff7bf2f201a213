/*
 * Plays the modem and the message centre as a state machine fed one byte at a time. Bytes gather
 * in one line buffer: while unconnected a CR completes a modem command, and once connected the
 * same buffer holds the centre's lines or STX blocks. A command that belongs to a stage supplies a
 * default reply, which a queued scripted reply may replace; the connection state and the block
 * counts then follow from the reply chosen.
 */
#include "ModemProtocol.h"

#include <algorithm>
#include <cctype>

namespace qnd::peers {

namespace {

constexpr char kSTX = 0x02;
constexpr char kETX = 0x03;
constexpr char kCR = '\r';
constexpr char kESC = 0x1b;
constexpr char kACK = 0x06;
constexpr char kNAK = 0x15;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The block's own sum: its bytes from STX through ETX, low 12 bits, four a character.
bool sumMatches(const std::string& block) {
    const std::size_t etx = block.find(kETX);
    if (etx == std::string::npos || block.size() < etx + 4) return false;
    int sum = 0;
    // Bytes above 0x7F count as negative, so 0x80 adds -128, not 128.
    for (std::size_t i = 0; i <= etx; ++i) sum += static_cast<signed char>(block[i]);
    // Adding 0 to 15 to '0' runs past '9' into punctuation: a sum of 0x17B is written `17;`.
    const char expected[3] = {char('0' + ((sum >> 8) & 0xF)), char('0' + ((sum >> 4) & 0xF)),
                              char('0' + (sum & 0xF))};
    return block.compare(etx + 1, 3, expected, 3) == 0;
}

// Numeric result codes that are not a connection.
bool connects(const std::optional<std::string>& answer) {
    if (!answer || answer->empty() || !std::isdigit(static_cast<unsigned char>((*answer)[0])))
        return false;
    const int code = std::atoi(answer->c_str());
    return code != 3 && code != 4 && code != 6 && code != 7 && code != 8;
}

}  // namespace

std::optional<ModemProtocol::Stage> ModemProtocol::stageNamed(const std::string& name) {
    static const char* const names[StageCount] = {"reset",  "setup", "dial",
                                                  "signon", "logon", "block"};
    for (int i = 0; i < StageCount; ++i) {
        if (name == names[i]) return Stage(i);
    }
    return std::nullopt;
}

void ModemProtocol::script(Stage stage, std::optional<std::string> answer) {
    scripts_[stage].push_back(std::move(answer));
}

void ModemProtocol::hangUp() {
    connected_ = false;
    line_.clear();
}

void ModemProtocol::answer(Stage stage, const std::string& standard, std::string& out) {
    std::optional<std::string> chosen = standard;
    if (!scripts_[stage].empty()) {
        chosen = scripts_[stage].front();
        scripts_[stage].pop_front();
    }
    // Judged from the reply chosen, not the default: a scripted `7` CR leaves the modem in command
    // mode, and so does silence.
    if (stage == Dial) connected_ = connects(chosen);
    if (stage == Block && chosen) {
        if (chosen->find(kACK) != std::string::npos)
            ++accepted_;
        else
            ++refused_;
    }
    if (chosen) out += *chosen;
}

void ModemProtocol::receive(std::uint8_t byte, std::string& out) {
    line_ += char(byte);
    if (!connected_) {
        if (byte != kCR) return;
        std::string line = line_.substr(0, line_.size() - 1);
        line_.clear();
        command(line, out);
        return;
    }
    online(out);
}

void ModemProtocol::command(const std::string& line, std::string& out) {
    const std::string cmd = upper(line);
    if (cmd.rfind("AT", 0) != 0) return;  // line noise: a modem ignores it
    if (cmd == "ATZ") {
        answer(Reset, "0\r", out);
    } else if (cmd == "ATV0E0") {
        answer(Setup, "0\r", out);
    } else if (cmd.rfind("ATDT", 0) == 0) {
        // Cut from the text as typed, not the upper-case copy, and recorded whether or not the
        // call connects.
        dialled_ = line.substr(4);
        answer(Dial, "10\r", out);
    } else {
        out += "4\r";
    }
}

void ModemProtocol::online(std::string& out) {
    if (line_[0] == kSTX) {
        // A block ends with the CR after ETX and the three sum characters.
        const std::size_t etx = line_.find(kETX);
        // Three sum characters and the CR fill positions etx + 1 to etx + 4, hence the 5. A CR
        // inside the text before ETX doesn't end the block; it just stays in the buffer.
        if (etx == std::string::npos || line_.size() < etx + 5 || line_.back() != kCR) return;
        const std::string block = line_;
        line_.clear();
        // The sum decides only the default; a scripted answer can still accept a bad block or
        // refuse a good one.
        answer(Block, sumMatches(block) ? std::string{kCR, kACK, kCR} : std::string{kCR, kNAK, kCR},
               out);
        return;
    }
    if (line_.back() != kCR) return;
    const std::string line = line_.substr(0, line_.size() - 1);
    line_.clear();
    if (line.empty()) {
        answer(SignOn, "ID=", out);
    } else if (line == std::string{kESC} + "PG1") {
        answer(LogOn, std::string{kACK, kCR}, out);
    } else if (upper(line) == "ATZ") {
        hangUp();
        answer(Reset, "0\r", out);
    }
}

}  // namespace qnd::peers
