#pragma once
// A peer written in Python (an SMTP relay, an FTP server) run for a test: started
// with the system's /usr/bin/python3, whose Debian packages the peers import, and
// asked for the port it listens on, which it prints first as "PORT <n>".
//
// Thread-safety: the test's thread.

#include <QString>
#include <QStringList>

class QProcess;

namespace qnd::test {

/// The system's interpreter (a python3 earlier on PATH may lack the packages).
QString systemPython();

/// Starts `process` on the script and its arguments (`args`, the script first) and
/// reads its port. Returns the port, or 0 with `error` saying why, naming the peer
/// as `what` ("the FTP server").
int startPeerScript(QProcess& process, const QStringList& args, const QString& what,
                    QString& error);

/// Ends a peer started so: closing its input ends it; one that does not go is killed.
void stopPeerScript(QProcess& process);

}  // namespace qnd::test
