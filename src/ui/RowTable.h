#pragma once

#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

namespace tavrik {

// A read-only table of whole rows, one chosen at a time, as the Passes and Stations tabs show them:
// 18-pixel rows without row numbers, the last column stretched to the table's width. The name is
// what a screen reader calls it.
QTableWidget* makeRowTable(QWidget* parent, const QString& objectName, const QString& name,
                           const QStringList& headings);

} // namespace tavrik
