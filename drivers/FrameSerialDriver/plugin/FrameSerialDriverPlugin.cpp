#include "drivers/FrameSerialDriver/plugin/FrameSerialDriverPlugin.h"
