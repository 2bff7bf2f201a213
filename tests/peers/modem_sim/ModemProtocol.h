#pragma once
// The far side of an SMS exchange: a Hayes modem in numeric mode and, once it has
// connected, a TAP message centre. Bytes from the computer go in one at a time;
// answers come out whole.
//
// Each stage has a default answer and a queue of scripted answers that the control
// channel fills; a scripted answer is used once, by the next command of its stage,
// and may be silence.
//
//   stage    command                    default answer
//   reset    "ATZ" CR                   "0" CR
//   setup    "ATV0E0" CR                "0" CR
//   dial     "ATDT<number>" CR          "10" CR (connected: the centre takes over)
//   signon   CR, while connected        "ID="
//   logon    ESC "PG1" CR               ACK CR
//   block    STX ... ETX sum CR         CR ACK CR, or CR NAK CR for a wrong sum
//
// Another "AT" command is answered "4" CR (error). A pseudo-terminal has no lines to
// drop, so a reset while connected ends the call, as a hang-up would.
//
// Thread-safety: none; the simulator runs on one thread.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace qnd::peers {

class ModemProtocol {
public:
    enum Stage { Reset, Setup, Dial, SignOn, LogOn, Block, StageCount };

    /// The stage of a control-channel name ("dial"), if any.
    static std::optional<Stage> stageNamed(const std::string& name);

    /// The next command of `stage` gets `answer`; nullopt: it gets no answer.
    void script(Stage stage, std::optional<std::string> answer);
    /// Takes one byte from the computer; appends any answer to `out`.
    void receive(std::uint8_t byte, std::string& out);
    /// Back to the modem's command mode, as after a hang-up.
    void hangUp();

    bool connected() const { return connected_; }
    /// The number of the last dial command.
    const std::string& dialled() const { return dialled_; }
    /// Blocks the centre took, and blocks it refused.
    int accepted() const { return accepted_; }
    int refused() const { return refused_; }

private:
    void command(const std::string& line, std::string& out);
    void online(std::string& out);
    void answer(Stage stage, const std::string& standard, std::string& out);

    std::array<std::deque<std::optional<std::string>>, StageCount> scripts_;
    std::string line_;
    bool connected_ = false;
    std::string dialled_;
    int accepted_ = 0;
    int refused_ = 0;
};

}  // namespace qnd::peers
