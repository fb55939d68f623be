// Writes the bundled sample recordings: one pass of 60 beacons, 30 s apart, as a KISS recording
// and as a gr-satellites text log.
// Usage: make-samples [FOLDER [COUNT]]  (default: samples; with COUNT, pass-COUNT.kss and .txt of
// COUNT beacons, for benchmarks)
#include "SampleGenerator.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    using namespace tavrik::samples;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("samples");
    const int count = argc > 2 ? std::atoi(argv[2]) : 60;
    if (count < 1) {
        std::fprintf(stderr, "usage: make-samples [FOLDER [COUNT]]\n");
        return 2;
    }
    const auto pass = makePass(count);
    const QString base = argc > 2 ? QStringLiteral("pass-%1").arg(count) : QStringLiteral("pass-2017-12-17");
    const struct
    {
        QString name;
        QByteArray bytes;
    } files[] = {
        {base + ".kss", kissRecording(pass)},
        {base + ".txt", grSatellitesLog(pass)},
    };
    for (const auto& f : files) {
        QFile file(folder + QLatin1Char('/') + f.name);
        if (!file.open(QIODevice::WriteOnly) || file.write(f.bytes) != f.bytes.size()) {
            std::fprintf(stderr, "%s cannot be written\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
