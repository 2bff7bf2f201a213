// qnd-console-sim: a weather station console behind a network data logger, on a
// loopback TCP port, for the station driver's tests and for trying the program
// without hardware. See --help.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "Console.h"
#include "ConsoleServer.h"
#include "ControlChannel.h"
#include "ControlCommands.h"
#include "Settings.h"

using namespace consolesim;

namespace {

// Returns the exit status, so main can leave with `return fail(...)`. The message goes to standard
// error, apart from the port lines a test reads on standard output.
int fail(const QString& message) {
    std::fprintf(stderr, "qnd-console-sim: %s\n", qPrintable(message));
    return 2;
}

// Flushes each line because standard output is block-buffered when it is a pipe: a test waiting
// for the port number would otherwise see nothing while the event loop runs.
void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

// Works in a fixed order: parse, build the settings, bind the ports, apply the fault flags, print
// the ports, then run the event loop. A problem found on the way ends with status 2 before the
// loop starts, except that process() exits by itself for --help and for options it does not know.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qnd-console-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Simulates a weather station console reached through a network data logger.\n"
            "It listens on 127.0.0.1 and answers the console's serial protocol: wake-up,\n"
            "LOOP, EERD, EEBRD, SETTIME, DMPAFT (with ACK/NAK/ESC paging), CLRLOG, SETPER.\n"
            "Weather follows a seeded model of the console clock, so a seed and a start\n"
            "time replay the same readings.\n\n") +
        ControlCommands::help() +
        QStringLiteral(
            "\nSettings for --set, \"set\" and the JSON scenario file (an object of them):\n  ") +
        settingNames().join(QStringLiteral(", ")));
    parser.addHelpOption();
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("TCP port on 127.0.0.1 (0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("22222"));
    const QCommandLineOption printPort(
        QStringLiteral("print-port"),
        QStringLiteral("Print \"port N\" (and \"control-port N\") once listening."));
    const QCommandLineOption controlPort(
        QStringLiteral("control-port"),
        QStringLiteral("Also take control lines on this loopback port (0: any)."),
        QStringLiteral("port"));
    const QCommandLineOption quitOnEof(QStringLiteral("quit-on-eof"),
                                       QStringLiteral("End when standard input closes."));
    const QCommandLineOption oneClient(
        QStringLiteral("one-client"),
        QStringLiteral("Close a second connection while one is open."));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Trace the exchange on standard error."));
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("JSON object of settings."),
                                      QStringLiteral("file"));
    const QCommandLineOption set(QStringLiteral("set"),
                                 QStringLiteral("One setting (repeatable); after --scenario."),
                                 QStringLiteral("key=value"));
    // Ties an option to a settings key, so its value takes the same path through applySetting() as
    // a --set pair and needs no parsing here. A new shortcut is just another row in the table.
    struct Shortcut {
        QCommandLineOption option;
        const char* key;
    };
    const QList<Shortcut> shortcuts = {
        {{QStringLiteral("seed"), QStringLiteral("Seed of the weather wobble."),
          QStringLiteral("n")},
         "seed"},
        {{QStringLiteral("start-time"),
          QStringLiteral("Console clock at start, yyyy-MM-ddTHH:mm:ss (default: now)."),
          QStringLiteral("time")},
         "start_time"},
        {{QStringLiteral("clock-rate"),
          QStringLiteral("Console seconds per real second; 0 stops the clock (see \"advance\")."),
          QStringLiteral("rate")},
         "clock_rate"},
        {{QStringLiteral("archive-period"), QStringLiteral("Archive period, minutes."),
          QStringLiteral("min")},
         "archive_period"},
        {{QStringLiteral("archive-records"), QStringLiteral("Records in the log at start."),
          QStringLiteral("n")},
         "archive_records"},
        {{QStringLiteral("layout"), QStringLiteral("Archive record layout, A or B."),
          QStringLiteral("A|B")},
         "record_layout"},
        {{QStringLiteral("rain-collector"), QStringLiteral("0.01in, 0.2mm or 0.1mm (or 0 to 3)."),
          QStringLiteral("size")},
         "rain_collector"},
    };
    // Ties an option to the control line it stands for, so a fault given at start is handled by
    // the same ControlCommands object that serves the control channel.
    struct FaultFlag {
        QCommandLineOption option;
        QString command;  ///< control line; "%1" takes the value
    };
    const QList<FaultFlag> faultFlags = {
        {{QStringLiteral("silent"), QStringLiteral("Accept connections, never answer.")},
         QStringLiteral("silent on")},
        {{QStringLiteral("refuse"),
          QStringLiteral("Refuse connections (the port stays reserved).")},
         QStringLiteral("refuse on")},
        {{QStringLiteral("cr-only"), QStringLiteral("Wake only on a carriage return.")},
         QStringLiteral("cr-only on")},
        {{QStringLiteral("ignore-wakeups"),
          QStringLiteral("Leave the first N wake-ups unanswered."), QStringLiteral("n")},
         QStringLiteral("ignore-wakeups %1")},
        {{QStringLiteral("bad-crc-loop"), QStringLiteral("Wrong CRC on the next N LOOP packets."),
          QStringLiteral("n")},
         QStringLiteral("bad-crc-loop %1")},
        {{QStringLiteral("short-replies"), QStringLiteral("Cut the next N replies in half."),
          QStringLiteral("n")},
         QStringLiteral("short-replies %1")},
        {{QStringLiteral("split"),
          QStringLiteral("Send every reply in N pieces MS milliseconds apart."),
          QStringLiteral("N:MS")},
         QStringLiteral("split %1")},
        {{QStringLiteral("drop-after"), QStringLiteral("Close the connection after N bytes out."),
          QStringLiteral("n")},
         QStringLiteral("drop-after %1")},
        {{QStringLiteral("drop-at-command"),
          QStringLiteral("Close the connection at the first command.")},
         QStringLiteral("drop-at-command")},
        {{QStringLiteral("bad-page"), QStringLiteral("Corrupt archive page P (default 1) K times."),
          QStringLiteral("K[:P]")},
         QStringLiteral("bad-page %1")},
    };
    parser.addOptions({port, printPort, controlPort, quitOnEof, oneClient, trace, scenario, set});
    for (const Shortcut& s : shortcuts) parser.addOption(s.option);
    for (const FaultFlag& f : faultFlags) parser.addOption(f.option);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    // Settings are applied in three passes: scenario file, shortcuts, then --set. The passes keep
    // this order wherever the options stand on the command line, so with `--set seed=5 --seed 7`
    // the 5 is applied last.
    Settings settings;
    if (parser.isSet(scenario)) {
        const QString problem = applyScenarioFile(settings, parser.value(scenario));
        if (!problem.isEmpty()) return fail(problem);
    }
    for (const Shortcut& s : shortcuts) {
        // An absent shortcut is skipped, since its empty value would otherwise be applied over
        // what the scenario file gave.
        if (!parser.isSet(s.option)) continue;
        const QString problem =
            applySetting(settings, QLatin1String(s.key), parser.value(s.option));
        if (!problem.isEmpty()) return fail(problem);
    }
    for (const QString& pair : parser.values(set)) {
        // Splits at the first '=' only, so `a=b=c` gives key `a` and value `b=c`. No '=' at all
        // gives -1 and a missing key gives 0; both are refused, while an empty value is left to
        // applySetting() to judge.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0) return fail(QStringLiteral("--set needs key=value, not %1").arg(pair));
        const QString problem = applySetting(settings, pair.left(eq), pair.mid(eq + 1));
        if (!problem.isEmpty()) return fail(problem);
    }

    bool portOk = false;
    // toUInt() returns 0 for text it can't read, and 0 is a valid choice here (any free port), so
    // only the flag tells the two apart. The upper bound matters because the cast to quint16 would
    // wrap: 65536 would become 0.
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) return fail(QStringLiteral("--port needs 0 to 65535"));

    // Built once the settings are complete. Locals are destroyed in reverse order, so the console
    // outlives the server and the control objects that are handed it below.
    Console console(settings);
    ConsoleServer server(console, parser.isSet(oneClient), parser.isSet(trace));
    if (const QString problem = server.listen(static_cast<quint16>(portNumber)); !problem.isEmpty())
        return fail(problem);

    ControlCommands commands(console, server);
    ControlChannel control(commands, parser.isSet(quitOnEof));
    if (parser.isSet(controlPort)) {
        const uint controlNumber = parser.value(controlPort).toUInt(&portOk);
        if (!portOk || controlNumber > 65535)
            return fail(QStringLiteral("--control-port needs 0 to 65535"));
        if (const QString problem = control.listen(static_cast<quint16>(controlNumber));
            !problem.isEmpty())
            return fail(problem);
    }

    // Runs after the ports are bound and before the event loop starts, so the faults are set up by
    // the time the loop handles its first event.
    for (const FaultFlag& f : faultFlags) {
        if (!parser.isSet(f.option)) continue;
        QString line = f.command;
        // Flags without a value have no %1, and calling arg() on them would only log a warning. A
        // colon becomes the space between words of a control line: `--bad-page 2:3` runs `bad-page
        // 2 3`, and `--split 4:50` runs `split 4 50`.
        if (line.contains(QLatin1String("%1")))
            line = line.arg(parser.value(f.option).replace(QLatin1Char(':'), QLatin1Char(' ')));
        const ControlReply reply = commands.execute(line);
        if (!reply.text.startsWith(QLatin1String("ok")))
            return fail(QStringLiteral("--%1: %2").arg(f.option.names().first(), reply.text));
    }

    // Printed after the faults are applied, so whoever reads the line can connect to a simulator
    // that is fully set up. The number comes from the server, not from the option, because with 0
    // the system picks it.
    if (parser.isSet(printPort)) {
        say(QStringLiteral("port %1").arg(server.port()));
        if (parser.isSet(controlPort)) say(QStringLiteral("control-port %1").arg(control.port()));
    }
    control.watchStandardInput();
    return app.exec();
}
