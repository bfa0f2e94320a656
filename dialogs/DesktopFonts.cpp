#include "dialogs/DesktopFonts.h"

#include <QFontMetrics>

QFont DesktopFont(QFontDatabase::SystemFont kind, qreal scale)
{
    QFont font = QFontDatabase::systemFont(kind);
    // A desktop that names no fixed-width font of its own gives its general
    // one; fontconfig's alias finds the fixed-width font then.
    const QFontMetrics metrics(font);
    if (kind == QFontDatabase::FixedFont &&
        metrics.horizontalAdvance(QStringLiteral("iiii")) != metrics.horizontalAdvance(QStringLiteral("WWWW"))) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
    }
    if (scale != 1.0) {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        else if (font.pixelSize() > 0)
            font.setPixelSize(qRound(font.pixelSize() * scale));
    }
    return font;
}
