/*
 * Registers the compiled-in pictures once, through a thread-safe static initialiser.
 */
#include "gauges/extras/ExtrasResources.h"

#include <QtGlobal>

void registerExtrasResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(extras);
        return true;
    }();
    (void)done;
}
