#include "plugins/stripcomposer/plugin/StripComposerPlugin.h"
