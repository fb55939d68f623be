// Writes the bundled sample recordings: one pass of 60 beacons, 30 s apart, as a KISS recording, as
// a gr-satellites text log and as a SatNOGS DB frame export.
// Usage: make-samples [FOLDER [COUNT [FORMAT...]]]  (default: samples; with COUNT, pass-COUNT.kss,
// .txt and -satnogs.log of COUNT beacons, for benchmarks; FORMATs kss, txt and satnogs pick some;
// FORMAT mission writes mission-COUNT.kss, COUNT beacons in passes over 50 days)
#include "SampleGenerator.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

int main(int argc, char** argv)
{
    using namespace tavrik::samples;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("samples");
    const int count = argc > 2 ? std::atoi(argv[2]) : 60;
    QStringList formats;
    for (int i = 3; i < argc; ++i)
        formats << QString::fromLocal8Bit(argv[i]);
    if (formats.isEmpty())
        formats = {"kss", "txt", "satnogs"};
    const QStringList known = {"kss", "txt", "satnogs", "mission"};
    if (count < 1 ||
        std::any_of(formats.begin(), formats.end(), [&](const QString& f) { return !known.contains(f); })) {
        std::fprintf(stderr, "usage: make-samples [FOLDER [COUNT [kss|txt|satnogs|mission...]]]\n");
        return 2;
    }
    if (formats.contains("mission")) {
        const QByteArray bytes = kissRecording(makeMission(count));
        QFile file(folder + QStringLiteral("/mission-%1.kss").arg(count));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "%s cannot be written\n", qPrintable(file.fileName()));
            return 1;
        }
        formats.removeAll("mission");
        if (formats.isEmpty())
            return 0;
    }
    const auto pass = makePass(count);
    const QString base = argc > 2 ? QStringLiteral("pass-%1").arg(count) : QStringLiteral("pass-2017-12-17");
    const struct
    {
        QString format;
        QString name;
        std::function<QByteArray()> bytes;
    } files[] = {
        {"kss", base + ".kss", [&] { return kissRecording(pass); }},
        {"txt", base + ".txt", [&] { return grSatellitesLog(pass); }},
        {"satnogs", base + "-satnogs.log", [&] { return satnogsExport(pass); }},
    };
    for (const auto& f : files) {
        if (!formats.contains(f.format))
            continue;
        const QByteArray bytes = f.bytes();
        QFile file(folder + QLatin1Char('/') + f.name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "%s cannot be written\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
