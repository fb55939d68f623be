#include "LineExports.h"

#include "CsvExport.h"
#include "Destination.h"
#include "InfluxExport.h"
#include "JsonExport.h"

namespace tavrik {

std::vector<RecordPipeline::Output> lineExportOutputs(Destination* csv, Destination* json, Destination* influx,
                                                      const QByteArray& influxTags,
                                                      const std::function<void(const QByteArray& lines)>& influxLines)
{
    std::vector<RecordPipeline::Output> outputs;
    auto writer = [](Destination& out) { return [&out](const QByteArray& text) { out.write(text); }; };
    if (csv) {
        csv->write(csvHeading());
        outputs.push_back({[](int, const BeaconRecord& record, QByteArrayView, const LocaleFormat& format,
                              QByteArray& text) { appendCsvLine(text, record, format); },
                           writer(*csv)});
    }
    if (json)
        outputs.push_back({[](int n, const BeaconRecord& record, QByteArrayView annex, const LocaleFormat&,
                              QByteArray& text) { appendJsonLine(text, n, record, annex); },
                           writer(*json)});
    auto influxLine = [influxTags](int, const BeaconRecord& record, QByteArrayView, const LocaleFormat&,
                                   QByteArray& text) { appendInfluxLine(text, record, influxTags); };
    if (influx)
        outputs.push_back({influxLine, writer(*influx)});
    if (influxLines)
        outputs.push_back({influxLine, influxLines});
    return outputs;
}

} // namespace tavrik
