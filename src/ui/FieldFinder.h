#pragma once

#include <QLineEdit>

class QCompleter;

namespace tavrik {

class MainWindow;

// The field finder (Ctrl+F): a box over the panels where the operator types part of a field's
// caption or key ("batt", "board_temp"); the fields that match are offered in a list, and the one
// chosen is shown on its tab, selected and charted. Esc or leaving the box closes it.
class FieldFinder : public QLineEdit
{
    Q_OBJECT
public:
    explicit FieldFinder(MainWindow& window);

    // Ctrl+F: opens the finder with the focus in it.
    QAction* findAction() const { return m_find; }
    void open();
    // Shows, selects and charts the field of a line of the list ("Batt Voltage (V) · batt_voltage");
    // false for a text that names no field.
    bool choose(const QString& line);
    QCompleter* fieldList() const { return m_completer; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    MainWindow& m_window;
    QAction* m_find = nullptr;
    QCompleter* m_completer = nullptr;
};

} // namespace tavrik
