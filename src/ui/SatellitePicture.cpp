/*
 * Paints the About picture in fixed 300 x 203 canvas coordinates, scaled to the widget's size.
 * Each layer covers the one before it: sky and stars first, then the Earth's glow, disc and land,
 * then the satellite and its beacon arcs. The stars come from a seeded generator, so every repaint
 * draws the same ones.
 */
#include "SatellitePicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace tavrik {

namespace {

// The picture is drawn on a 300 x 203 canvas and scaled to the widget.
constexpr double CanvasWidth = 300;
constexpr double CanvasHeight = 203;
constexpr int StarCount = 60;

} // namespace

SatellitePicture::SatellitePicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
}

void SatellitePicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The x and y factors differ when the widget's shape differs from the canvas. Example: at 600
    // x 406 both factors are 2, while at 600 x 203 the picture is stretched sideways.
    painter.scale(width() / CanvasWidth, height() / CanvasHeight);
    // The order matters: each call paints over the last.
    drawSky(painter);
    drawEarth(painter);
    drawSatellite(painter);
}

void SatellitePicture::drawSky(QPainter& painter) const
{
    QLinearGradient sky(0, 0, 0, CanvasHeight);
    sky.setColorAt(0, QColor(6, 10, 32));
    sky.setColorAt(1, QColor(20, 34, 78));
    painter.fillRect(QRectF(0, 0, CanvasWidth, CanvasHeight), sky);
    // The same stars every time: a small linear congruential sequence.
    quint32 state = 20171217;
    // A linear congruential step. The top 24 bits of the state divided by 2^24 give a value in [0,
    // 1).
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24);
    };
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < StarCount; ++i) {
        // The star's y stays below 0.8 * 203, about 162, so most stars stand above the Earth's
        // limb.
        const QPointF at(next() * CanvasWidth, next() * CanvasHeight * 0.8);
        // Radii fall in 0.4 to 1.3 and alpha in 120 to 254.
        const double size = 0.4 + next() * 0.9;
        painter.setBrush(QColor(255, 255, 230, 120 + int(next() * 135)));
        painter.drawEllipse(at, size, size);
    }
}

void SatellitePicture::drawEarth(QPainter& painter) const
{
    // The centre lies at (105, 533) and the radius is 380, so the disc's top reaches y 153, and
    // only a cap of the Earth shows at the canvas bottom.
    const QPointF centre(CanvasWidth * 0.35, CanvasHeight + 330);
    const double radius = 380;
    // A thin blue glow of the atmosphere above the limb.
    QRadialGradient glow(centre, radius + 14);
    // The glow is transparent up to 378/394 of its radius, about 0.96, then fades out over the 14
    // pixels beyond the limb. The ground disc painted next covers its inner part.
    glow.setColorAt((radius - 2) / (radius + 14), QColor(120, 190, 255, 200));
    glow.setColorAt(1, QColor(120, 190, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius + 14, radius + 14);
    // The gradient's centre is shifted up and to the left, so the lit side faces the upper left.
    QRadialGradient ground(centre + QPointF(-60, -200), radius * 1.3);
    ground.setColorAt(0, QColor(60, 140, 210));
    ground.setColorAt(0.7, QColor(25, 80, 150));
    ground.setColorAt(1, QColor(10, 40, 90));
    painter.setBrush(ground);
    painter.drawEllipse(centre, radius, radius);
    // Two land masses near the limb.
    painter.setBrush(QColor(70, 130, 70, 200));
    QPainterPath land;
    // Both shapes close along the canvas's bottom edge, y 203.
    land.moveTo(40, 196);
    land.cubicTo(60, 170, 95, 168, 120, 176);
    land.cubicTo(140, 182, 150, 196, 138, 203);
    land.lineTo(36, 203);
    land.closeSubpath();
    land.moveTo(190, 188);
    land.cubicTo(205, 178, 230, 181, 236, 192);
    land.lineTo(238, 203);
    land.lineTo(186, 203);
    land.closeSubpath();
    painter.drawPath(land);
}

void SatellitePicture::drawSatellite(QPainter& painter) const
{
    // save and restore confine the translation and rotation to the satellite. The beacon arcs
    // after restore use plain canvas coordinates.
    painter.save();
    painter.translate(192, 74);
    // A negative angle turns the satellite counter-clockwise on screen.
    painter.rotate(-18);
    // Antennas: four thin whips from the corners.
    painter.setPen(QPen(QColor(220, 220, 210), 1.2));
    painter.drawLine(QPointF(-22, -22), QPointF(-58, -44));
    painter.drawLine(QPointF(22, -22), QPointF(54, -52));
    painter.drawLine(QPointF(22, 22), QPointF(60, 40));
    painter.drawLine(QPointF(-22, 22), QPointF(-50, 50));
    // Body: a cube seen nearly face on, its side in shadow.
    QPainterPath side;
    side.moveTo(22, -22);
    side.lineTo(32, -30);
    side.lineTo(32, 14);
    side.lineTo(22, 22);
    side.closeSubpath();
    QPainterPath top;
    top.moveTo(-22, -22);
    top.lineTo(-12, -30);
    top.lineTo(32, -30);
    top.lineTo(22, -22);
    top.closeSubpath();
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(QColor(150, 150, 155));
    // The side and top are painted first, so the face rectangle drawn after covers their shared
    // edges.
    painter.drawPath(side);
    painter.setBrush(QColor(200, 200, 205));
    painter.drawPath(top);
    painter.setBrush(QColor(175, 175, 180));
    painter.drawRect(QRectF(-22, -22, 44, 44));
    // Solar cells: a grid of dark blue cells on the face.
    painter.setPen(QPen(QColor(160, 160, 170), 0.6));
    QLinearGradient cell(-20, -20, 20, 20);
    cell.setColorAt(0, QColor(40, 60, 140));
    cell.setColorAt(1, QColor(15, 25, 80));
    painter.setBrush(cell);
    // Four 18-pixel cells start at -19 and 0.5 on each axis. They leave a 1.5-pixel gap and stay
    // inside the 44-pixel face.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column)
            painter.drawRect(QRectF(-19 + column * 19.5, -19 + row * 19.5, 18, 18));
    }
    painter.restore();
    // The beacon: arcs travelling down towards the Earth.
    painter.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 3; ++i) {
        painter.setPen(QPen(QColor(255, 210, 90, 230 - i * 55), 1.6));
        const double r = 30.0 + 11.0 * i;
        // Angles are in sixteenths of a degree. The arc runs from 235 to 285 degrees, below the
        // centre (186, 84). The radii are 41, 52 and 63, and alpha falls from 175 to 65, so the
        // outer arcs fade.
        painter.drawArc(QRectF(186 - r, 84 - r, 2 * r, 2 * r), 235 * 16, 50 * 16);
    }
}

} // namespace tavrik
