#pragma once
// The program's alert panels: modal message boxes. Where no display could show
// one, the alert goes to standard error and takes its default answer.
//
// Thread-safety: main thread only.

#include "core/runtime/ControllerAlerts.h"

/// Shows the alert and answers the index of the button chosen.
int showAlertBox(const AlertRequest& alert);
