/*
 * Builds made-up beacon passes and missions that always come out the same for a given seed, and
 * writes them in the forms the decoder reads: KISS recordings, text logs, line exports and JSON
 * pages. makePass fills each beacon subsystem by subsystem through a BeaconWriter, drawing from
 * one xorshift Random and carrying growing counters in a PassState across the beacons of a pass.
 * makeMission splits a beacon count over spaced passes, each with its own seed. The output
 * functions only format a finished pass and share the UTC text and the hex of the beacon bytes.
 */
#include "SampleGenerator.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tavrik::samples {

namespace {

// xorshift32: the same numbers on every platform and standard library.
class Random
{
public:
    // A zero state would stay zero through every shift and XOR, so a zero seed is replaced by 1.
    explicit Random(quint32 seed) : m_state(seed ? seed : 1) {}
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Uniform in [low, high).
    double uniform(double low, double high) { return low + (high - low) * (next() / 4294967296.0); }
    // Inclusive on both ends: integer(0, 2) takes next() % 3 and gives 0, 1 or 2.
    int integer(int low, int high) { return low + static_cast<int>(next() % static_cast<quint32>(high - low + 1)); }

private:
    quint32 m_state;
};

// Writes values big-endian into a beacon at fixed byte offsets; each writer keeps only the low
// bits that fit its width.
class BeaconWriter
{
public:
    explicit BeaconWriter(Beacon& bytes) : m_bytes(bytes) {}
    void u8(int offset, int value) { m_bytes[static_cast<size_t>(offset)] = static_cast<quint8>(value); }
    void u16(int offset, int value)
    {
        u8(offset, (value >> 8) & 0xFF);
        u8(offset + 1, value & 0xFF);
    }
    void s32(int offset, qint64 value)
    {
        // Keeps the low 32 bits, so a negative value is written in two's complement.
        const auto bits = static_cast<quint32>(value);
        for (int i = 0; i < 4; ++i)
            u8(offset + i, static_cast<int>((bits >> (24 - 8 * i)) & 0xFF));
    }
    // The value is rounded to a float and its IEEE 754 bits are written big-endian like an
    // integer.
    void f32(int offset, double value) { s32(offset, std::bit_cast<quint32>(static_cast<float>(value))); }

private:
    Beacon& m_bytes;
};

QString utcText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void appendEscaped(QByteArray& out, quint8 byte)
{
    // KISS escaping: a frame-end byte becomes DB DC and an escape byte DB DD, so neither appears
    // raw inside a frame.
    if (byte == 0xC0)
        out.append("\xDB\xDC", 2);
    else if (byte == 0xDB)
        out.append("\xDB\xDD", 2);
    else
        out.append(static_cast<char>(byte));
}

struct Aircraft
{
    quint32 icao;
    double latitude, longitude;
    int altitude;
};

constexpr Aircraft Traffic[] = {
    {0x4B0AC3, 47.45, 8.56, 36000},  {0x3C6589, 50.03, 8.57, 38000},  {0x40621D, 51.47, -0.45, 35000},
    {0x484C55, 52.31, 4.76, 37000},  {0x4CA7B5, 53.42, -6.27, 34000}, {0x39CEAA, 48.72, 2.38, 39000},
    {0x4409E2, 48.11, 16.57, 33000}, {0x000AFF, 45.63, 8.72, 31000},
};

// What changes from beacon to beacon of a pass: counters that only grow, and the random source.
struct PassState
{
    explicit PassState(quint32 seed) : random(seed) {}
    Random random;
    // Starting counter values; within one pass they only grow, and each makePass call starts them
    // over.
    int frameCount = 1843211;
    int crcCorrected = 512;
    int rxPackets = 3120, txPackets = 18211, bytesCorrected = 77;
};

// One beacon's moment: its time, the tumble's phase and how much the satellite faces the sun.
struct Moment
{
    qint64 time;
    double phase; // a slow tumble
    double sun;   // 0 in shadow, 1 facing the sun
    int index;    // the beacon's place in the pass, from 0
};

// Header, beacon time and the OBC: board and panel temperatures in quarter degrees.
void writeObc(BeaconWriter& w, PassState& state, const Moment& moment)
{
    w.u8(0, 0x54); // header bytes 0-3: not decoded
    w.u8(1, 0x56);
    w.u8(2, 0x52);
    w.u8(3, 0x31);
    w.s32(4, moment.time);
    w.u8(8, 0x05);
    w.u16(9, 1234);
    // Temperatures in quarter degrees.
    w.u16(11, static_cast<int>(4 * (22.5 + 2 * moment.sun) + state.random.integer(0, 2)));
    w.u16(13, static_cast<int>(4 * (23.0 + 2 * moment.sun) + state.random.integer(0, 2)));
    for (int face = 0; face < 6; ++face) {
        // The six faces are a third of pi apart, so each reaches its warmest at a different point
        // of the tumble; facing runs from 0 to 1, giving 8 to 38 degrees.
        const double facing = 0.5 + 0.5 * std::sin(moment.phase + face * std::numbers::pi / 3);
        w.u16(15 + 2 * face, static_cast<int>(4 * (8 + 30 * facing)) + state.random.integer(0, 3));
    }
}

// COM: counters, radio temperatures, RSSI and the battery as the radio sees it. Returns the battery
// voltage in mV, which the EPS reports too.
int writeCom(BeaconWriter& w, PassState& state, const Moment& moment)
{
    state.bytesCorrected += state.random.integer(0, 3);
    state.rxPackets += state.random.integer(0, 2);
    state.txPackets += 1;
    w.u16(27, state.bytesCorrected);
    w.u16(29, state.rxPackets);
    w.u16(31, 3);
    w.u16(33, state.txPackets);
    w.u16(35, 24 + state.random.integer(0, 1));
    w.u16(37, 26 + state.random.integer(0, 1));
    // A draw of 100 gives -100, written as 0xFF9C.
    w.u16(39, -state.random.integer(96, 108) & 0xFFFF); // RSSI in dBm, sent as a negative 16-bit value
    w.u16(41, state.random.integer(120, 480));
    // At half sun this is 8050 + 75 = 8125 mV, give or take 20; COM writes it in tens of mV (812)
    // and the EPS writes it whole.
    const int battery = 8050 + static_cast<int>(150 * moment.sun) + state.random.integer(-20, 20);
    w.u16(43, battery / 10);
    // Set only on every fifth beacon of the pass, counted from the first.
    w.u16(45, moment.index % 5 == 0 ? 455 : 0);
    w.u16(47, 87);
    return battery;
}

// EPS: boost converters follow the sun, battery near 8 V.
void writeEps(BeaconWriter& w, PassState& state, const Moment& moment, int battery)
{
    // EPS: boost converters follow the moment.sun, battery near 8 V.
    for (int i = 0; i < 3; ++i)
        w.u16(49 + 2 * i, static_cast<int>(4200 + 2600 * moment.sun) + state.random.integer(0, 50));
    w.u16(55, battery);
    const int loads[6] = {62, 118, 34, 21, 145, 88};
    for (int i = 0; i < 6; ++i)
        w.u16(57 + 2 * i, loads[i] + state.random.integer(0, 9));
    for (int i = 0; i < 3; ++i)
        w.u16(69 + 2 * i, static_cast<int>(380 * moment.sun * (0.7 + 0.1 * i)) + state.random.integer(0, 5));
    w.u16(75, static_cast<int>(120 + 200 * moment.sun) + state.random.integer(0, 10));
    w.u16(77, static_cast<int>(60 + 140 * moment.sun) + state.random.integer(0, 10));
    for (int i = 0; i < 6; ++i)
        w.u16(79 + 2 * i, 17 + static_cast<int>(8 * moment.sun) + state.random.integer(0, 2));
    w.u8(91, 0x3F);
    w.u16(92, 12);
    w.u16(94, 2);
    w.u16(96, 1);
    w.u8(98, 7);
    for (int i = 0; i < 6; ++i)
        w.u16(99 + 2 * i, i == 4 ? 1 : 0);
    w.u8(111, 3);
}

// PLOVIR: the air-traffic receiver.
void writePlovir(BeaconWriter& w, PassState& state, const Moment& moment)
{
    w.u16(112, 31 + state.random.integer(0, 3));
    w.u16(114, 30 + state.random.integer(0, 5));
    w.u16(116, 28 + state.random.integer(0, 9));
    w.u16(118, 420 + state.random.integer(0, 180));
    state.frameCount += state.random.integer(900, 1300);
    w.s32(120, state.frameCount);
    // The index range 0 to 7 matches the eight entries of Traffic.
    const Aircraft& plane = Traffic[static_cast<size_t>(state.random.integer(0, 7))];
    w.u8(125, static_cast<int>(plane.icao >> 16));
    w.u8(126, static_cast<int>(plane.icao >> 8));
    w.u8(127, static_cast<int>(plane.icao));
    // The aircraft's own time is one to nine seconds before the beacon's.
    w.s32(128, moment.time - state.random.integer(1, 9));
    w.f32(132, plane.latitude + state.random.uniform(-0.6, 0.6));
    w.f32(136, plane.longitude + state.random.uniform(-0.9, 0.9));
    // Altitude moves in steps of 25 within 1000 either side of the table's value.
    w.s32(140, plane.altitude + 25 * state.random.integer(-40, 40));
    state.crcCorrected += state.random.integer(0, 4);
    w.s32(144, state.crcCorrected);
    w.u16(148, 41);
    w.u8(150, 1);
}

// HUB: temperature in 1/256 degrees over bytes 152-153; byte 153 is also the boot count's high byte.
void writeHub(BeaconWriter& w, PassState& state, const Moment& moment)
{
    w.u8(152, 18 + static_cast<int>(6 * moment.sun));
    w.u8(153, state.random.integer(0, 255));
    w.u8(154, 9);
    w.u8(155, 2);
    w.u8(156, 0xA5);
    w.u16(157, 1);
    w.u16(159, 0);
}

// ADCS: tumble rates in degrees per second, magnetic field in microtesla.
void writeAdcs(BeaconWriter& w, PassState& state, const Moment& moment)
{
    const double rates[3] = {1.8 * std::sin(moment.phase), 1.2 * std::cos(moment.phase),
                             0.6 + 0.2 * std::sin(2 * moment.phase)};
    for (int i = 0; i < 3; ++i)
        w.f32(161 + 4 * i, rates[i] + state.random.uniform(-0.05, 0.05));
    w.f32(173, std::sqrt(rates[0] * rates[0] + rates[1] * rates[1] + rates[2] * rates[2]));
    w.f32(177, std::hypot(rates[0], rates[1]));
    w.f32(181, 28.0 * std::cos(moment.phase) + state.random.uniform(-0.5, 0.5));
    w.f32(185, -21.0 * std::sin(moment.phase) + state.random.uniform(-0.5, 0.5));
    w.f32(189, 34.0 * std::sin(moment.phase / 2) + state.random.uniform(-0.5, 0.5));
    w.u8(193, 0x11);
    for (int i = 0; i < 3; ++i)
        w.f32(194 + 4 * i, -0.4 * rates[i] / 1.8);
    w.u8(206, 0x02);
    w.u8(207, 0x03);
    for (int i = 0; i < 8; ++i) {
        // Eight sensors a quarter of pi apart; the negative half of the sine is cut to zero, and
        // the whole is scaled down in shadow.
        const double facing = std::max(0.0, std::sin(moment.phase + i * std::numbers::pi / 4));
        w.u8(208 + i, static_cast<int>(230 * facing * moment.sun) + state.random.integer(0, 4));
    }
}

} // namespace

std::vector<PassBeacon> makePass(int count, qint32 startTime, int stepSeconds, quint32 seed)
{
    PassState state(seed);
    std::vector<PassBeacon> pass;
    pass.reserve(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        PassBeacon beacon{};
        BeaconWriter w(beacon.bytes);
        // The tumble repeats every 47 beacons, and the sun follows it from 0 to 1.
        const double phase = 2 * std::numbers::pi * n / 47.0;
        const Moment moment{static_cast<qint64>(startTime) + qint64(n) * stepSeconds, phase,
                            0.5 + 0.5 * std::sin(phase), n};
        // The random source is drawn from in byte order, subsystem after subsystem.
        writeObc(w, state, moment);
        // Inserting or reordering a draw changes every later value of the pass for the same seed.
        const int battery = writeCom(w, state, moment);
        writeEps(w, state, moment, battery);
        writePlovir(w, state, moment);
        writeHub(w, state, moment);
        writeAdcs(w, state, moment);
        // Each beacon is received one second after its own time.
        beacon.receptionSeconds = moment.time + 1;
        pass.push_back(beacon);
    }
    return pass;
}

std::vector<PassBeacon> makeMission(int count, int days, qint32 startTime)
{
    // About one pass per 60 beacons, but at least one and at most 30 a day: 600 beacons over 10
    // days give 10 passes a day apart.
    const int passes = std::clamp(count / 60, 1, 30 * days);
    const double interval = days * 86400.0 / passes;
    std::vector<PassBeacon> mission;
    mission.reserve(static_cast<size_t>(count) + 1);
    for (int p = 0; p < passes; ++p) {
        // The last pass takes what the others leave; a missed beacon is made up by one more.
        const int beacons = p == passes - 1 ? count - static_cast<int>(mission.size()) : count / passes;
        // Every seventh pass from the fourth loses its middle beacon; it is made one beacon longer
        // first, so the count holds and only a gap in time remains.
        const bool missing = p % 7 == 3 && beacons >= 5;
        // Spreads a pass over about 660 seconds, one to ten seconds apart: 60 beacons give 11,
        // clamped to 10.
        const int step = std::clamp(660 / std::max(beacons, 1), 1, 10);
        // Up to a quarter of the interval earlier or later, the same for every run.
        const double jitter = ((p * 7919) % 101 - 50) / 200.0 * interval;
        // The max keeps the first pass from starting before startTime.
        const auto start = static_cast<qint32>(startTime + p * interval + std::max(jitter, -p * interval));
        std::vector<PassBeacon> pass = makePass(beacons + (missing ? 1 : 0), start, step, static_cast<quint32>(p + 1));
        if (missing)
            pass.erase(pass.begin() + static_cast<qsizetype>(pass.size() / 2));
        mission.insert(mission.end(), pass.begin(), pass.end());
    }
    return mission;
}

QByteArray kissBeaconFrame(const Beacon& beacon)
{
    // FEND followed by command byte 0, a KISS data frame.
    QByteArray out("\xC0\x00", 2);
    for (quint8 byte : beacon)
        appendEscaped(out, byte);
    out.append('\xC0');
    return out;
}

QByteArray kissRecording(const std::vector<PassBeacon>& pass, TimestampForm form)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(pass.size()) * 260);
    for (const PassBeacon& beacon : pass) {
        out.append('\xC0');
        // Before each beacon a separate frame with command byte 0x09 carries its reception time.
        out.append('\x09');
        if (form == TimestampForm::Text) {
            // The text form holds only digits, dashes, colons and a space, so it needs no
            // escaping.
            out.append(utcText(beacon.receptionSeconds).toLatin1());
        } else {
            // Milliseconds with a fixed 250 ms fraction, written big-endian over eight bytes with
            // escaping.
            const quint64 ms = static_cast<quint64>(beacon.receptionSeconds) * 1000 + 250;
            for (int shift = 56; shift >= 0; shift -= 8)
                appendEscaped(out, static_cast<quint8>(ms >> shift));
        }
        out.append('\xC0');
        out.append(kissBeaconFrame(beacon.bytes));
    }
    return out;
}

QByteArray grSatellitesLog(const std::vector<PassBeacon>& pass, LogStyle style, const char* lineEnd)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(pass.size()) * 1000);
    auto line = [&](const QByteArray& text) { out += text + lineEnd; };
    for (const PassBeacon& beacon : pass) {
        // Every timestamp line carries the same fraction of .512 seconds.
        line(utcText(beacon.receptionSeconds).toLatin1() + ".512");
        if (style == LogStyle::GnuRadio38) {
            line("* MESSAGE DEBUG PRINT PDU VERBOSE *");
            line("()");
            line("pdu_length = 216");
            line("contents = ");
        } else {
            line("***** VERBOSE PDU DEBUG PRINT ******");
            line("()");
            line("pdu length =        216 bytes");
            line("pdu vector contents = ");
        }
        for (size_t offset = 0; offset < beacon.bytes.size(); offset += 16) {
            char text[24];
            // Each dump line starts with its offset in four hex digits and holds up to 16 bytes.
            std::snprintf(text, sizeof text, "%04zx:", offset);
            QByteArray hex(text);
            for (size_t k = offset; k < std::min(offset + 16, beacon.bytes.size()); ++k) {
                std::snprintf(text, sizeof text, " %02x", beacon.bytes[k]);
                hex += text;
            }
            line(hex + ' ');
        }
        // The closing line's length differs between the two styles, 35 or 36 stars.
        line(QByteArray(style == LogStyle::GnuRadio38 ? 35 : 36, '*'));
    }
    return out;
}

QByteArray satnogsExport(const std::vector<PassBeacon>& pass, const char* lineEnd)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(pass.size()) * 460);
    for (const PassBeacon& beacon : pass) {
        out += utcText(beacon.receptionSeconds).toLatin1();
        out += '|';
        // One line per beacon: UTC time, a bar, then the bytes in upper-case hex with no spaces.
        out += QByteArray(reinterpret_cast<const char*>(beacon.bytes.data()), qsizetype(beacon.bytes.size()))
                   .toHex()
                   .toUpper();
        out += lineEnd;
    }
    return out;
}

QByteArray satnogsApiPage(const std::vector<PassBeacon>& pass, const QString& observer, PageShape shape,
                          const QString& next)
{
    QJsonArray items;
    // Walks the pass backwards, so the last beacon of the pass is the first item of the page.
    for (auto beacon = pass.rbegin(); beacon != pass.rend(); ++beacon) {
        const QByteArray hex =
            QByteArray(reinterpret_cast<const char*>(beacon->bytes.data()), qsizetype(beacon->bytes.size()))
                .toHex()
                .toUpper();
        items.append(QJsonObject{
            {"sat_id", "AAAA-1111-2222-3333-4444"},
            {"norad_cat_id", 99999},
            {"transmitter", "tx-1"},
            {"app_source", "network"},
            {"decoded", ""},
            {"frame", QString::fromLatin1(hex)},
            {"observer", observer},
            {"timestamp", QDateTime::fromSecsSinceEpoch(beacon->receptionSeconds, Qt::UTC).toString(Qt::ISODate)},
            {"version", "1.2"},
        });
    }
    // The array shape is the items alone; the other shape wraps them in a page object whose next
    // is null when no next page is given and whose previous is always null.
    if (shape == PageShape::Array)
        return QJsonDocument(items).toJson(QJsonDocument::Compact);
    return QJsonDocument(QJsonObject{{"next", next.isEmpty() ? QJsonValue() : QJsonValue(next)},
                                     {"previous", QJsonValue()},
                                     {"results", items}})
        .toJson(QJsonDocument::Compact);
}

} // namespace tavrik::samples
