/*
 * Builds the path anew from the settings at each call, so a changed webPath shows next time.
 */
#include "publish/worker/WebFolder.h"

#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SettingsCatalogue.h"

namespace qnd::publish {

QString webFolder(const qnd::Defaults& defaults) {
    return qnd::paths::expandTilde(defaults.get(qnd::setting::webPath)) + QStringLiteral("/QNDWeb");
}

}  // namespace qnd::publish
