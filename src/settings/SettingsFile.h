#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tavrik {

// conf.ini and limits.ini are a few lines each: a larger file is refused, not read.
inline constexpr qint64 MaxSettingsFileSize = qint64(1) << 20;

// A settings file as read: its bytes, or why it was not read.
struct SettingsText
{
    QByteArray bytes;
    // Why the file was not read, path included: "<path> cannot be read: no such file or directory",
    // "<path> is not a regular file", "<path> is larger than 1 MiB"; empty when it was read.
    QString problem;
    bool missing = false; // there is no file at path (problem then says so)
    bool read() const { return problem.isEmpty(); }
};

// Reads the settings file at path; every settings file of the program is read through here. Only a
// regular file is opened, checked before it is opened, so that a FIFO cannot block the start and a
// device cannot stream without end; a file larger than MaxSettingsFileSize, before or while it is
// read, is refused.
SettingsText readSettingsFile(const QString& path);

// A quoted piece of a settings file is at most this many characters long in a message.
inline constexpr qsizetype MaxQuotedLength = 80;

// A piece of a settings file as a message quotes it: every character outside printable ASCII is
// written as an escape (a newline, CR or tab as \n, \r or \t, anything else as \uXXXX; a byte that
// is not UTF-8 shows as \ufffd), and a piece longer than MaxQuotedLength is cut to fit with "…" at
// its end, so a line of a file can neither break a message into lines nor flood it.
QString quotedSettingText(QStringView text);

// A file's problems are reported one by one up to this many; the rest are counted.
inline constexpr int MaxReportedProblems = 10;

} // namespace tavrik
