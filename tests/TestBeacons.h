#pragma once

#include "SampleGenerator.h"

#include <QByteArray>

#include <array>
#include <initializer_list>
#include <utility>

// Small builders for beacon fixtures shared by the tests.
namespace tavrik::test {

using BeaconBytes = std::array<quint8, 216>;

// A beacon of zeros with the given (offset, byte) pairs set.
inline BeaconBytes beacon(std::initializer_list<std::pair<int, quint8>> bytes)
{
    BeaconBytes b{};
    for (auto [offset, value] : bytes)
        b[static_cast<size_t>(offset)] = value;
    return b;
}

// One KISS frame of type 0 around a beacon, with FEND and FESC bytes escaped.
inline QByteArray kissFrame(const BeaconBytes& b)
{
    return samples::kissBeaconFrame(b);
}

// A gr-satellites PDU block (GNU Radio 3.8 style) with the given length line and line end.
inline QByteArray textBlock(const BeaconBytes& b, const char* lengthLine = "pdu_length = 216",
                            const char* lineEnd = "\n")
{
    QByteArray out;
    out += QByteArray("* MESSAGE DEBUG PRINT PDU VERBOSE *") + lineEnd;
    if (*lengthLine)
        out += QByteArray(lengthLine) + lineEnd;
    out += QByteArray("contents = ") + lineEnd;
    for (int offset = 0; offset < 216; offset += 16) {
        QByteArray line = QByteArray::number(offset, 16).rightJustified(4, '0') + ':';
        for (int k = offset; k < std::min(offset + 16, 216); ++k)
            line += ' ' + QByteArray::number(b[static_cast<size_t>(k)], 16).rightJustified(2, '0');
        out += line + lineEnd;
    }
    out += QByteArray(35, '*') + lineEnd;
    return out;
}

} // namespace tavrik::test
