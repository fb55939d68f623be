#include "TextLogFile.h"

#include "output/ExportFiles.h"

#include <QFileInfo>

namespace tavrik {

LineEnds normalizeLineEnds(const QString& path, QByteArray& data)
{
    if (data.contains('\0') || data.contains('\xC0'))
        return LineEnds::NotALog;
    if (data.contains("\r\n") || !data.contains('\n'))
        return LineEnds::Kept;
    if (!QFileInfo(path).isWritable())
        return LineEnds::ReadOnly;
    QByteArray rewritten = data;
    rewritten.replace("\n", "\r\n");
    if (!writeFileAtomically(path, rewritten))
        return LineEnds::WriteFailed;
    data = std::move(rewritten);
    return LineEnds::Rewritten;
}

} // namespace tavrik
