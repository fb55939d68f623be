#pragma once

#include <QString>
#include <QVector>

namespace tavrik {

// What the window shows, kept in one place: the window draws its widgets from it and never reads
// their texts back.
struct ViewState
{
    int selectedField = 0;       // the field whose value box is highlighted
    int chartedField = 0;        // the field the chart draws; a KISS load charts one without selecting it
    QVector<int> comparedFields; // drawn on the chart with chartedField, at most three
    int shownRecord = -1;        // the record in the panels, -1 before the first
    QString statusMessage;       // the last message for the status line
    QString limitNote;           // "2 values out of limits" for shownRecord, or empty

    // The status line: the message, then the limits note of the shown record.
    QString statusText() const
    {
        if (limitNote.isEmpty() || statusMessage.isEmpty())
            return statusMessage + limitNote;
        return statusMessage + QStringLiteral(" \u2014 ") + limitNote;
    }
};

} // namespace tavrik
