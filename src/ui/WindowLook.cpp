#include "WindowLook.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace tavrik {

namespace {

QFont fontOf(const QStringList& families, QFont::StyleHint hint, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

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
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
        QApplication::setPalette(fusion->standardPalette());
    }
    app.setFont(sansFont(11));
}

} // namespace tavrik
