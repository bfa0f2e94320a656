#pragma once

#include <QFont>
#include <QFontDatabase>

// The windows were drawn with Windows fonts: "MS Sans Serif", "Microsoft Sans
// Serif" and "Tahoma" for text, "Lucida Console" for fixed-width text. Here
// the desktop's own general and fixed-width fonts stand in for them, at the
// desktop's sizes; scale enlarges a font that the design made larger on purpose.
QFont DesktopFont(QFontDatabase::SystemFont kind, qreal scale = 1.0);
