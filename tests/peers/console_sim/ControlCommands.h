#pragma once
// The simulator's control language: one line in, one line out ("ok ..." or
// "error ..."). Tests flip fault switches, move the console clock and read the
// counters with it, through standard input or the control port; the command-line
// fault flags are run through it too.
// Thread-safety: used on the simulator's one thread.

#include <QString>

namespace consolesim {

class Console;
class ConsoleServer;

struct ControlReply {
    QString text;
    bool quit = false;
};

class ControlCommands {
public:
    ControlCommands(Console& console, ConsoleServer& server) : console_(console), server_(server) {}

    ControlReply execute(const QString& line);
    static QString help();

private:
    Console& console_;
    ConsoleServer& server_;
};

}  // namespace consolesim
