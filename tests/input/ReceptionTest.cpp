// Every reader hands each beacon over with its reception: the time its recording gives (none when
// the text names no real time), the station a SatNOGS line names and the file's name.
#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "SampleGenerator.h"
#include "decode/UtcTime.h"
#include "input/GrSatellitesReader.h"
#include "input/KissReader.h"
#include "input/ReaderState.h"
#include "input/SatnogsReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tavrik;
namespace samples = tavrik::samples;

namespace {

// Keeps the reception of every beacon handed over.
class ReceptionSink : public RecordSink
{
public:
    bool takeBeacon(const FrameBuffer&, int, const LocaleFormat&, const Reception& reception, QByteArrayView) override
    {
        receptions.push_back(reception);
        return true;
    }
    std::vector<Reception> receptions;
};

using ReadFunction = std::function<LoadResult(QByteArrayView, ReaderState&, RecordSink&, const ReadOptions&)>;

QByteArray kissTimestampText(const QByteArray& text)
{
    return QByteArray("\xC0\x09", 2) + text + '\xC0';
}

} // namespace

// Each case runs one reader over its recording and checks every reception handed over, in order:
// its time in milliseconds, its station and its source name.
TEST(Reception, EveryReaderHandsEachBeaconItsReception)
{
    const auto pass = samples::makePass(2);
    // Receptions carry milliseconds, so the sample's whole seconds are scaled by 1000 before they
    // are compared with utcMs.
    const qint64 first = pass[0].receptionSeconds * 1000;
    const qint64 second = pass[1].receptionSeconds * 1000;
    const QByteArray beacon = samples::kissBeaconFrame(pass[0].bytes);
    QByteArray withObserver = samples::satnogsExport(pass);
    // Each line end gets a further column holding the observer, so every beacon line of the export
    // names the same station.
    withObserver.replace('\n', "|QX1AA-JO00aa\n");
    // The lambdas give all three readers one ReadFunction type, so a single table can hold them.
    const ReadFunction kiss = [](QByteArrayView d, ReaderState& s, RecordSink& k, const ReadOptions& o) {
        return readKiss(d, s, k, o);
    };
    const ReadFunction log = [](QByteArrayView d, ReaderState& s, RecordSink& k, const ReadOptions& o) {
        return readGrSatellites(d, s, k, o);
    };
    const ReadFunction satnogs = [](QByteArrayView d, ReaderState& s, RecordSink& k, const ReadOptions& o) {
        return readSatnogs(d, s, k, o);
    };
    // The cases with millisecond timestamps expect each time 250 ms later than the text form. The
    // invalid date case, 29 February of a non-leap year, must give NoTime rather than a nearby
    // day. The case with a count that is too large expects the earlier text timestamp, given in
    // milliseconds.
    const struct
    {
        const char* what;
        ReadFunction read;
        QByteArray data;
        // The expected utcMs of each beacon, in the order handed over; its size is also the number
        // of beacons the case must give.
        std::vector<qint64> times;
        // An empty station means the reception names none. Only the SatNOGS case with observers
        // sets one.
        const char* station;
    } cases[] = {
        {"KISS, text timestamps", kiss, samples::kissRecording(pass), {first, second}, ""},
        {"KISS, millisecond timestamps",
         kiss,
         samples::kissRecording(pass, samples::TimestampForm::Milliseconds),
         {first + 250, second + 250},
         ""},
        {"KISS, no timestamp", kiss, beacon, {Reception::NoTime}, ""},
        {"KISS, a timestamp that names no time",
         kiss,
         kissTimestampText("2017-02-29 04:40:02") + beacon,
         {Reception::NoTime},
         ""},
        // A millisecond count past the year 9999 keeps the time read before.
        {"KISS, a count of milliseconds too large",
         kiss,
         kissTimestampText("2017-12-17 04:40:02") + kissTimestampText(QByteArray(8, '\x7F')) + beacon,
         {1513485602000},
         ""},
        {"gr-satellites log", log, samples::grSatellitesLog(pass), {first, second}, ""},
        {"SatNOGS export", satnogs, samples::satnogsExport(pass), {first, second}, ""},
        {"SatNOGS export with observers", satnogs, withObserver, {first, second}, "QX1AA-JO00aa"},
    };
    // A fresh session and sink per case keep one reader's receptions and state from reaching the
    // next.
    for (const auto& c : cases) {
        ReaderState session;
        ReceptionSink sink;
        // The file name in the options is what every reception must carry as its source.
        c.read(c.data, session, sink, ReadOptions{false, "pass.rec", false});
        // This is an ASSERT, not an EXPECT, so the indexing below stays in range when a reader
        // gives too few beacons.
        ASSERT_EQ(sink.receptions.size(), c.times.size()) << c.what;
        for (size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(sink.receptions[i].utcMs, c.times[i]) << c.what << ' ' << i;
            EXPECT_EQ(sink.receptions[i].station, c.station) << c.what;
            EXPECT_EQ(sink.receptions[i].source, "pass.rec") << c.what;
        }
    }
}

// A live connection's beacons were heard when their bytes arrived, whatever their timestamp
// frames say; those still go in front of the hex lines.
TEST(Reception, ALiveStreamsBeaconsTakeTheArrivalTime)
{
    const auto pass = samples::makePass(1);
    ReaderState session;
    ReceptionSink sink;
    // The stream is fed once and then finished. Finishing is what hands over any beacon still
    // held.
    KissStream stream(session, sink, ReadOptions{true, "live", true});
    // The arrival time is set before the bytes are fed, so the beacon taken from them gets it.
    stream.setArrivalTime(1644490562800);
    stream.feed(samples::kissRecording(pass));
    stream.finish();
    ASSERT_EQ(sink.receptions.size(), 1u);
    EXPECT_EQ(sink.receptions[0].utcMs, 1644490562800);
    // utcSeconds drops the 800 ms rather than rounding up to the next second.
    EXPECT_EQ(sink.receptions[0].utcSeconds(), 1644490562);
    // The timestamp frame still sets the frame time text, from the recording's own time, even
    // though the reception ignores it.
    EXPECT_EQ(session.frameTimeText, utcMillisecondsText(quint64(pass[0].receptionSeconds) * 1000));
}

// The seconds are the floor of the milliseconds divided by 1000, not a quotient truncated toward
// zero. For example, -1 ms gives -1 s and -1001 ms gives -2 s.
TEST(Reception, SecondsRoundDown)
{
    for (const auto& [ms, seconds] : std::vector<std::pair<qint64, qint64>>{
             {0, 0}, {999, 0}, {1000, 1}, {-1, -1}, {-1000, -1}, {-1001, -2}, {1513485602250, 1513485602}}) {
        Reception reception;
        reception.utcMs = ms;
        EXPECT_EQ(reception.utcSeconds(), seconds) << ms;
    }
}
