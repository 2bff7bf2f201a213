/*
 * Passes the modem's requests on to the log manager, the clock service and two callbacks. The log
 * manager and clock service are held by reference and must outlive this object; an empty callback
 * makes its request do nothing.
 */
#include "core/controller/ControllerModemHost.h"

#include "core/log/LogManager.h"
#include "core/runtime/TimeBaseManager.h"

void ControllerModemHost::do_log_entry(const QString& text) {
    with_.log.do_log_entry(text);
}

void ControllerModemHost::doLogEntrySMS(const QString& text) {
    with_.log.doLogEntrySMS(text);
}

void ControllerModemHost::consoleTrace(const QString& line) {
    if (with_.consoleTrace) with_.consoleTrace(line);
}

void ControllerModemHost::startSMSPollTimer() {
    with_.timeBase.startSMSPollTimer();
}

void ControllerModemHost::stopSMSPollTimer() {
    with_.timeBase.stopSMSPollTimer();
}

void ControllerModemHost::clearCanDoSMSTest() {
    if (with_.testButton) with_.testButton(false);
}

void ControllerModemHost::setCanDoSMSTest() {
    if (with_.testButton) with_.testButton(true);
}
