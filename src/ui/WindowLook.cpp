/*
 * Sets the window's look: fonts built from a family list with a style hint to fall back on, a
 * contrast ratio taken from relative luminance, and a proxy over Fusion that draws the keyboard
 * focus frame as a solid ring. applyApplicationLook installs that style, takes its standard
 * palette and sets the 11-pixel sans font for the whole application.
 */
#include "WindowLook.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace tavrik {

namespace {

// The families are tried in order; the style hint picks a generic font when none of them is
// installed.
QFont fontOf(const QStringList& families, QFont::StyleHint hint, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Fusion's focus frame is a faint light blue; this one is a solid ring of FocusBlue.
class FocusRingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // Every other element is drawn by Fusion unchanged.
        if (element != PE_FrameFocusRect)
            return QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(FocusBlue, FocusRingWidth));
        painter->setBrush(Qt::NoBrush);
        // Inset by one pixel on each side, the 2-pixel pen centred on the edge stays inside the
        // option's rect.
        painter->drawRect(QRectF(option->rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }
};

// The relative luminance of a colour, 0 for black to 1 for white.
double luminance(const QColor& color)
{
    // Turns an sRGB channel into linear light: values up to 0.04045 are scaled linearly, the rest
    // follow the 2.4 power curve.
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // The order of the arguments does not matter. White against black gives (1 + 0.05) / (0 +
    // 0.05) = 21; equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QFont sansFont(int pixelSize, bool bold)
{
    return fontOf({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")}, QFont::SansSerif, pixelSize, bold);
}

QFont monoFont(int pixelSize)
{
    return fontOf({QStringLiteral("Liberation Mono"), QStringLiteral("Courier New")}, QFont::Monospace, pixelSize,
                  false);
}

void applyApplicationLook(QApplication& app)
{
    // When Fusion cannot be created, the desktop's style and palette stay, and only the font is
    // set.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // The proxy takes ownership of the Fusion style it wraps.
        auto* style = new FocusRingStyle(fusion);
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
    app.setFont(sansFont(11));
}

} // namespace tavrik
