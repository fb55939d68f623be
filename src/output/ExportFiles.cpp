/*
 * Derives export file names from a loaded file's path and lays out the two-column text report of
 * telemetry fields.
 */
#include "ExportFiles.h"

#include <QFileInfo>

namespace tavrik {

namespace {

// The part of a path after its last separator.
qsizetype fileNameStart(const QString& path)
{
    // On Windows either separator ends a folder name, so the later of "/" and "\" counts.
    qsizetype start = path.lastIndexOf(QLatin1Char('/')) + 1;
#ifdef Q_OS_WIN
    start = std::max(start, path.lastIndexOf(QLatin1Char('\\')) + 1);
#endif
    return start;
}

} // namespace

// "/a/b.kss" with ".csv" gives "/a/b.csv"; "/a.d/file" has its dot in a folder name and gives
// "/a.d/file.csv"; ".hidden" gives ".hidden.csv".
QString exportPath(const QString& loadedPath, const QString& extension)
{
    const qsizetype nameStart = fileNameStart(loadedPath);
    const qsizetype dot = loadedPath.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the name (".hidden") is no extension.
    if (dot > nameStart)
        return loadedPath.left(dot) + extension;
    return loadedPath + extension;
}

QString proposedExportPath(const QString& loadedPath, const QString& extension, const ReadFiles& readFiles)
{
    const QString path = exportPath(loadedPath, extension);
    // When the plain name is a read file, loading "x.csv" for a ".csv" export for instance,
    // "x-decoded.csv" is offered instead, without a second check.
    if (!readFileProblem(path, readFiles))
        return path;
    return exportPath(loadedPath, QStringLiteral("-decoded") + extension);
}

// The text is cut or padded with spaces to exactly width characters; a negative width counts as 0.
QString padField(const QString& text, int width)
{
    width = std::max(width, 0);
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), QLatin1Char(' '));
}

QByteArray tlmText(const QString& titleSuffix, const std::array<TlmField, 95>& fields)
{
    QString text = QStringLiteral("TAVRIK-1 Telemetry Decoder") + titleSuffix + QStringLiteral("\r\n");
    text += QString(54, QLatin1Char('=')) + QStringLiteral("\r\n\r\n");
    // Field 94 has no partner and no line.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        const TlmField& left = fields[i];
        const TlmField& right = fields[i + 1];
        text += padField(left.caption, 42) + padField(left.value, 10) + padField(left.unit, 10);
        text += QStringLiteral(" |  ");
        text += padField(right.caption, 42) + padField(right.value, 10) + padField(right.unit, 8);
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

} // namespace tavrik
