#include "plugins/livedatatable/plugin/LiveDataTablePlugin.h"
