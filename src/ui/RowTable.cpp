/*
 * Creates an empty, read-only QTableWidget with one column per heading, in which a click selects
 * one whole row. Callers set the row count and items themselves, and the table belongs to the
 * given parent.
 */
#include "RowTable.h"

#include <QHeaderView>
#include <QTableWidget>

namespace tavrik {

QTableWidget* makeRowTable(QWidget* parent, const QString& objectName, const QString& name, const QStringList& headings)
{
    auto* table = new QTableWidget(0, int(headings.size()), parent);
    table->setObjectName(objectName);
    table->setAccessibleName(name);
    table->setHorizontalHeaderLabels(headings);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setDefaultSectionSize(18);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace tavrik
