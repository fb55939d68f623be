/*
 * Turns a URL and the environment's credentials into writer settings, stopping at the first
 * problem that the target parser or the credential check reports and handing its text back in
 * problem.
 */
#include "InfluxSettings.h"

namespace tavrik {

std::optional<InfluxWriter::Settings> influxSettings(const QString& url, QString& problem)
{
    InfluxWriter::Settings settings;
    settings.target = parseInfluxTarget(url);
    if (!settings.target.problem.isEmpty()) {
        problem = settings.target.problem;
        return std::nullopt;
    }
    // The credentials are checked against the parsed target, so the target must parse without
    // problem first.
    const InfluxCredentials credentials =
        influxCredentials(settings.target, qEnvironmentVariable("INFLUX_USERNAME"),
                          qEnvironmentVariable("INFLUX_PASSWORD"), qEnvironmentVariable("INFLUX_TOKEN"));
    if (!credentials.problem.isEmpty()) {
        problem = credentials.problem;
        return std::nullopt;
    }
    settings.authorization = credentials.authorization;
    return settings;
}

} // namespace tavrik
