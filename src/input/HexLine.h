#pragma once

#include <QString>

namespace tavrik {

// A beacon's line of the hex dump: each of the count bytes from bytes on as two upper-case hex
// digits and a space, then CR LF; the reception time and " | " in front when timePrefix is given.
// out is overwritten, so one text can be reused from beacon to beacon.
void writeHexLine(QString& out, const quint8* bytes, qsizetype count, const QString* timePrefix);

} // namespace tavrik
