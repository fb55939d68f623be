#pragma once

#include <QByteArray>
#include <QString>

namespace tavrik {

// A beacon's line of the hex dump in Latin-1: each of the count bytes from bytes on as two
// upper-case hex digits and a space, then CR LF; the reception time and " | " in front when
// timePrefix is given. out is overwritten, so one buffer can be reused from beacon to beacon.
void writeHexLine(QByteArray& out, const quint8* bytes, qsizetype count, const QString* timePrefix);

} // namespace tavrik
