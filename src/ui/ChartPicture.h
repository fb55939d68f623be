#pragma once

#include <QByteArray>

namespace tavrik {

class FieldChart;

// The chart as a saved picture: as it shows, without the hover readout, at its width and with a
// title above it (the charted fields' captions, then "TAVRIK-1 · beacons #a – #b · " and their UTC
// time range). Every value axis is titled with its fields' captions and unit, the key axis as beacon
// time. The chart is left as it was.
QByteArray chartPng(FieldChart& chart);
// The same as SVG, sized in pixels so that it opens at the chart's own size.
QByteArray chartSvg(FieldChart& chart);

} // namespace tavrik
