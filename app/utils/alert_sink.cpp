/*
 * Holds one unowned pointer for the whole process, so a sink must be unset before it is destroyed.
 */
#include "app/utils/alert_sink.h"

namespace {
AlertSink* g_sink = nullptr;
}

AlertSink* alertSink() {
    return g_sink;
}

void setAlertSink(AlertSink* sink) {
    g_sink = sink;
}
