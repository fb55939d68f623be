#pragma once

#include <QWidget>

namespace tavrik {

// The About window's picture: a small cube satellite with its antennas over the Earth's limb,
// sending its beacon. Drawn at any size; the About window shows it at 300 x 203.
class SatellitePicture : public QWidget
{
    Q_OBJECT
public:
    explicit SatellitePicture(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawSky(QPainter& painter) const;
    void drawEarth(QPainter& painter) const;
    void drawSatellite(QPainter& painter) const;
};

} // namespace tavrik
