// The beacon in other forms of frame, through every reader: the KISS stream (files and live
// reception read frames the same way), the gr-satellites log and the SatNOGS DB export.

#include "../TestBeacons.h"
#include "../TestFiles.h"
#include "../archive/ArchiveRuns.h"
#include "decode/FrameBuffer.h"
#include "input/GrSatellitesReader.h"
#include "input/KissReader.h"
#include "input/ReaderState.h"
#include "input/SatnogsReader.h"
#include "mission/FrameForms.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tavrik;

namespace {

// 216 bytes of i*7+3 wrapping at 256, so every position holds a known value.
QByteArray beaconBytes()
{
    QByteArray bytes(216, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3); // FEND and FESC among them
    // The beacon's own time and a few fields, so that the record is not all zeros.
    bytes[4] = 0x5A;
    return bytes;
}

// The CRC-16/X.25 goes after the bytes, low byte first.
QByteArray withCrc16(const QByteArray& bytes)
{
    const quint16 crc = crc16X25(bytes);
    return bytes + char(crc & 0xFF) + char(crc >> 8);
}

// The CRC-32C goes after the bytes, high byte first, the opposite order to the CRC-16.
QByteArray withCrc32C(const QByteArray& bytes)
{
    const quint32 crc = crc32C(bytes);
    return bytes + char(crc >> 24) + char(crc >> 16) + char(crc >> 8) + char(crc);
}

// An AX.25 address field: two six-character calls padded with spaces, each character shifted left
// one bit, each followed by a 0x60 SSID byte.
QByteArray ax25Header()
{
    QByteArray header;
    for (const char* call : {"CQ    ", "QX0ZZ "}) {
        for (int i = 0; i < 6; ++i)
            header += char(call[i] << 1);
        header += char(0x60);
    }
    // Bit 0 of byte 13, the second call's SSID, marks the end of the address field. The control
    // byte 0x03 (a UI frame) and PID 0xF0 follow, for 16 bytes in all.
    header[13] = char(header[13] | 1);
    return header + char(0x03) + char(0xF0);
}

// Flips the lowest bit of one byte: enough to break a checksum, change a beacon, or turn the
// control byte 0x03 into 0x02.
QByteArray flipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

// The frame in a KISS recording: FEND, the type byte, the escaped bytes, FEND.
QByteArray kissRecording(char type, const QByteArray& frame)
{
    QByteArray out("\xC0");
    out += type;
    // FEND (C0) is escaped as DB DC and FESC (DB) as DB DD, so no frame byte can end the frame
    // early.
    for (char c : frame) {
        if (c == '\xC0')
            out += "\xDB\xDC";
        else if (c == '\xDB')
            out += "\xDB\xDD";
        else
            out += c;
    }
    return out + '\xC0';
}

// The frame as a gr-satellites PDU block.
QByteArray textLog(const QByteArray& frame)
{
    // A pdu_length line, then contents lines with a four-digit hex offset and up to 16 two-digit
    // hex bytes, closed by a row of 35 asterisks.
    QByteArray out = "pdu_length = " + QByteArray::number(frame.size()) + "\ncontents =\n";
    for (qsizetype offset = 0; offset < frame.size(); offset += 16) {
        QByteArray line = QByteArray::number(offset, 16).rightJustified(4, '0') + ':';
        for (qsizetype k = offset; k < std::min(offset + 16, frame.size()); ++k)
            line += ' ' + QByteArray::number(quint8(frame[k]), 16).rightJustified(2, '0');
        out += line + '\n';
    }
    return out + QByteArray(35, '*') + '\n';
}

QByteArray satnogsExport(const QByteArray& frame)
{
    // A timestamp, a bar, then the frame as one line of upper-case hex.
    return "2018-01-04 10:21:07|" + frame.toHex().toUpper() + '\n';
}

// What a reader handed over: each beacon's 216 bytes and the form its reception names.
class FormSink : public RecordSink
{
public:
    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat&, const Reception& reception,
                    QByteArrayView) override
    {
        // The beacon's 216 bytes start at base in the frame buffer.
        QByteArray bytes(reinterpret_cast<const char*>(buffer.data() + base), 216);
        // No field reads byte 0, which a text log never stores: it is not compared.
        bytes[0] = 0;
        beacons.push_back({bytes, reception.form});
        return true;
    }
    struct Taken
    {
        QByteArray bytes;
        FrameForm form;
    };
    std::vector<Taken> beacons;
};

enum FrameReader { Kiss, Text, Satnogs };

std::vector<FormSink::Taken> readFrame(FrameReader reader, const QByteArray& frame, char kissType)
{
    // A fresh session per read, so nothing carries over from one case to the next.
    ReaderState session;
    FormSink sink;
    const ReadOptions options{false, "frames"};
    switch (reader) {
    case Kiss: {
        // In two pieces, as live reception may get it.
        const QByteArray data = kissRecording(kissType, frame);
        KissStream stream(session, sink, options);
        stream.feed(QByteArrayView(data).first(data.size() / 2));
        stream.feed(QByteArrayView(data).sliced(data.size() / 2));
        stream.finish();
        break;
    }
    case Text: readGrSatellites(textLog(frame), session, sink, options); break;
    case Satnogs: readSatnogs(satnogsExport(frame), session, sink, options); break;
    }
    return sink.beacons;
}

} // namespace

TEST(FrameFormsRead, EveryReaderTakesABeaconInExactlyOneCheckedForm)
{
    const QByteArray b = beaconBytes();
    struct Case
    {
        const char* what;
        QByteArray frame;
        std::optional<FrameForm> form; // nothing: not a beacon
    };
    // A frame counts only when it matches one form exactly. A wrong CRC, a wrong length byte or a
    // non-UI header gives no beacon. So does a frame that fits two forms at once, or one that is
    // one byte short.
    const Case cases[] = {
        {"the beacon alone", b, FrameForm::Beacon},
        {"CRC-16/X.25", withCrc16(b), FrameForm::Crc16X25},
        {"CRC-16/X.25 wrong", flipped(withCrc16(b), 217), std::nullopt},
        {"CRC-32C", withCrc32C(b), FrameForm::Crc32C},
        {"CRC-32C over changed bytes", flipped(withCrc32C(b), 9), std::nullopt},
        {"length byte", char(216) + b, FrameForm::LengthByte},
        {"length byte wrong", char(217) + b, std::nullopt},
        {"AX.25 UI header", ax25Header() + b, FrameForm::Ax25Header},
        {"AX.25 header, not UI", flipped(ax25Header(), 14) + b, std::nullopt},
        {"length byte and CRC-16, two forms at once", withCrc16(char(216) + b), std::nullopt},
        {"AX.25 header and CRC-32C, two forms at once", withCrc32C(ax25Header() + b), std::nullopt},
        {"one byte short", b.first(215), std::nullopt},
    };
    for (FrameReader reader : {Kiss, Text, Satnogs}) {
        for (const Case& c : cases) {
            // The trace names the case and the reader, since one case table runs through all
            // three.
            SCOPED_TRACE(std::string(c.what) + (reader == Kiss   ? " (KISS)"
                                                : reader == Text ? " (text log)"
                                                                 : " (SatNOGS)"));
            // Type byte 0x00 for every case here; KissTypeBytes varies it.
            const std::vector<FormSink::Taken> taken = readFrame(reader, c.frame, 0x00);
            if (!c.form) {
                EXPECT_TRUE(taken.empty());
                continue;
            }
            ASSERT_EQ(taken.size(), size_t(1));
            // Byte 0 was zeroed in the sink, so only bytes 1 onward are compared.
            EXPECT_EQ(taken[0].bytes.sliced(1), b.sliced(1));
            EXPECT_EQ(taken[0].form, *c.form);
        }
    }
}

TEST(FrameFormsRead, KissTypeBytes)
{
    const QByteArray b = beaconBytes();
    struct Case
    {
        const char* what;
        char type;
        QByteArray frame;
        std::optional<FrameForm> form;
    };
    // Type 0x10 is port 1 and is a form of its own, so adding a CRC makes two forms and the frame
    // is refused; a command type with a length byte is refused likewise.
    const Case cases[] = {
        {"port 1", 0x10, b, FrameForm::KissPort},
        // A frame of 217 bytes was always a beacon, whatever its type byte but a timestamp's.
        {"a command type", 0x01, b, FrameForm::Beacon},
        {"port 1 with a CRC, two forms at once", 0x10, withCrc16(b), std::nullopt},
        {"a command type with a length byte", 0x01, char(216) + b, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<FormSink::Taken> taken = readFrame(Kiss, c.frame, c.type);
        if (!c.form) {
            EXPECT_TRUE(taken.empty());
            continue;
        }
        ASSERT_EQ(taken.size(), size_t(1));
        EXPECT_EQ(taken[0].bytes.sliced(1), b.sliced(1));
        EXPECT_EQ(taken[0].form, *c.form);
    }
}

// Imported into the archive, each reception keeps its form, and the station report counts them.
TEST(FrameFormsRead, TheArchiveKeepsTheFormAndTheStationsCountIt)
{
    QTemporaryDir dir;
    QByteArray b = beaconBytes();
    QByteArray recording;
    // Each frame changes a different byte, so no two beacons are the same. The last frame has both
    // a length byte and a CRC and gives no beacon: the recording yields three, and the text log
    // adds one AX.25 beacon for four.
    for (const auto& [type, frame] :
         {std::pair{char(0x00), b}, std::pair{char(0x00), withCrc16(flipped(b, 100))},
          std::pair{char(0x10), flipped(b, 101)}, std::pair{char(0x00), withCrc16(char(216) + flipped(b, 102))}})
        recording += kissRecording(type, frame);
    const QString kiss = tavrik::test::writeFile(dir, "pass.kss", recording);
    const QString text = tavrik::test::writeFile(dir, "pass.txt", textLog(ax25Header() + flipped(b, 103)));
    const QString archive = dir.filePath("mission.db");

    const tavrik::test::RunResult result =
        tavrik::test::run({"--archive", archive, "--station", "QX0ZZ", kiss, text, "--stations", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject station = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(station["beacons"].toInteger(), 4);
    // One beacon of each form taken: plain, CRC-16, port 1 and AX.25.
    EXPECT_EQ(station["forms"].toObject(), (QJsonObject{{"beacon", 1}, {"crc16", 1}, {"kiss-port", 1}, {"ax25", 1}}));
    EXPECT_EQ(tavrik::test::contents(archive).receptions, 4);
}
