#include "drivers/TablePageDriver/plugin/TablePageDriverPlugin.h"
