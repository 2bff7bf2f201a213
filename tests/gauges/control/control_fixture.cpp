/*
 * Builds the settings the tests start from: a settings object on a file in a scratch folder, with
 * the catalogue's text defaults collected in one map and registered together.
 */
#include "gauges/control/control_fixture.h"

#include <QVariantMap>

#include "platform/SettingsCatalogue.h"
#include "support/TestSupport.h"

namespace controltest {

std::unique_ptr<qnd::Defaults> catalogueDefaults(const QString& name) {
    auto defaults = std::make_unique<qnd::Defaults>(qnd::test::makeScratchFolder(name) +
                                                    QStringLiteral("/QND2.conf"));
    QVariantMap registered;
    for (const auto& entry : qnd::setting::catalogue()) {
        if (entry.registered.how != qnd::setting::Registration::Text) continue;
        const QString pattern = QString::fromLatin1(entry.pattern);
        if (!entry.family) {
            registered.insert(pattern, QString::fromUtf8(entry.registered.texts[0]));
            continue;
        }
        // A family is one pattern for several numbered settings: arg(n) puts in the number,
        // counted from 1, while the texts are stored from 0.
        for (int n = 1; n <= entry.registered.count; ++n) {
            registered.insert(pattern.arg(n), QString::fromUtf8(entry.registered.texts[n - 1]));
        }
    }
    defaults->registerDefaults(registered);
    return defaults;
}

}  // namespace controltest
