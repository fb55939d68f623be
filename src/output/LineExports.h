#pragma once

#include "RecordPipeline.h"

#include <QByteArray>

#include <functional>
#include <vector>

namespace tavrik {

class Destination;

// The pipeline outputs of the exports written a line per beacon: CSV into csv (its heading is
// written there first), JSON Lines into json, InfluxDB line protocol with influxTags into influx
// and, block by block, to influxLines. A null destination or an empty influxLines is left out.
std::vector<RecordPipeline::Output> lineExportOutputs(Destination* csv, Destination* json, Destination* influx,
                                                      const QByteArray& influxTags,
                                                      const std::function<void(const QByteArray& lines)>& influxLines);

} // namespace tavrik
