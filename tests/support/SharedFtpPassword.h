#pragma once
// The FTP password tests store in the keyring of scripts/with-test-session. The test
// programs of one run share that keyring, and the accounts' items are the program's
// own, so every test that stores one stores this same value: a different one would
// change it under an upload running in a test beside.

#include <QString>

namespace qnd::test {

inline const QString kSharedFtpPassword = QStringLiteral("s3cret-pw");

}  // namespace qnd::test
