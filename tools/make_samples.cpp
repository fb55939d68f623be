// Writes the bundled sample recordings: one pass of 60 beacons, 30 s apart, as a KISS recording
// and as a gr-satellites text log. Usage: make-samples [FOLDER] (default: samples)
#include "SampleGenerator.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace tavrik::samples;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("samples");
    const auto pass = makePass(60);
    const struct
    {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"pass-2017-12-17.kss", kissRecording(pass)},
        {"pass-2017-12-17.txt", grSatellitesLog(pass)},
    };
    for (const auto& f : files) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(f.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(f.bytes) != f.bytes.size()) {
            std::fprintf(stderr, "%s cannot be written\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
