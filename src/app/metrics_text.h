#pragma once
// The kiosk's metrics in Prometheus' text exposition format, for
// node_exporter's textfile collector: HELP and TYPE lines, names prefixed
// tessivo_, counters ending in _total.
#include <string>
#include <string_view>

#include "app/kiosk_metrics.h"

namespace tessivo {

std::string metrics_text(const MetricsSnapshot& metrics, std::string_view version);

// A label value between double quotes: backslash, double quote and newline
// escaped, bytes that are not UTF-8 replaced by U+FFFD.
std::string quoted_label_value(std::string_view value);

}  // namespace tessivo
