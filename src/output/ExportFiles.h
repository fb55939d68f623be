#pragma once

#include "Destination.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace tavrik {

// The export beside the loaded recording: its file name's extension replaced by extension
// (".csv", ".tlm"), or appended when the name has none. /rec.2017/pass1.kss gives
// /rec.2017/pass1.csv.
QString exportPath(const QString& loadedPath, const QString& extension);

// The name a save dialog proposes for an export of the loaded recording: exportPath, or, when that
// names a file the program reads (a SatNOGS export frames.csv exported to CSV), the name with
// "-decoded" before the extension (frames-decoded.csv).
QString proposedExportPath(const QString& loadedPath, const QString& extension, const ReadFiles& readFiles);

// Exactly width characters: text cut to width, or filled with blanks.
QString padField(const QString& text, int width);

// One field row as the window shows it, for the TLM listing.
struct TlmField
{
    QString caption;
    QString value;
    QString unit;
};

// The TLM listing: the title "TAVRIK-1 Telemetry Decoder" followed by titleSuffix, 54 "=", an
// empty line, then one 126-character line per even field i = 0..92 pairing fields i and i + 1:
// caption (42), value (10), unit (10), " |  ", caption (42), value (10), unit (8). CR LF, UTF-8.
QByteArray tlmText(const QString& titleSuffix, const std::array<TlmField, 95>& fields);

} // namespace tavrik
