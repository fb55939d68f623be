#pragma once

#include "InfluxWriter.h"

#include <QString>

#include <optional>

namespace tavrik {

// The writer's settings for the URL of --influx-url, with the credentials of INFLUX_USERNAME and
// INFLUX_PASSWORD, or INFLUX_TOKEN; or nothing, and in problem why not.
std::optional<InfluxWriter::Settings> influxSettings(const QString& url, QString& problem);

} // namespace tavrik
