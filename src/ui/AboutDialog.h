#pragma once

#include <QDialog>

class QLabel;

namespace tavrik {

// The About window Info: program title, copyright, call sign, version, addresses, a picture and
// a disclaimer on white, 575 x 315, fixed. Shown modeless; it sets its version line and
// disclaimer each time it opens.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // "Version 0.6.1    (17 Dec 2017)"
    static QString versionLine();

    QLabel* versionLabel() const { return m_version; }
    QLabel* disclaimerLabel() const { return m_disclaimer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* addLabel(const QString& name, const QString& text, const QRect& rect);

    QLabel* m_version = nullptr;
    QLabel* m_disclaimer = nullptr;
};

} // namespace tavrik
