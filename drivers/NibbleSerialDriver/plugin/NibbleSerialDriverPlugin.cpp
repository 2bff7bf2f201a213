#include "drivers/NibbleSerialDriver/plugin/NibbleSerialDriverPlugin.h"
