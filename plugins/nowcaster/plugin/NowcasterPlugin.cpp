#include "plugins/nowcaster/plugin/NowcasterPlugin.h"
