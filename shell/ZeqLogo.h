// The 37 x 17 logo that both main windows paint in their tool bars.
#pragma once

#include <QRgb>

#include <cstdint>

class QPainter;

constexpr int ZeqLogoWidth = 37;
constexpr int ZeqLogoHeight = 17;
extern const uint8_t ZeqLogo[ZeqLogoWidth * ZeqLogoHeight];

// Paints the logo at (0, 0): each coverage byte mixes the window's colour (weight v / 255) with the text colour.
void PaintZeqLogo(QPainter& painter, QRgb windowColour, QRgb textColour);
// The colour of one pixel by that rule.
QRgb ZeqLogoPixel(uint8_t coverage, QRgb windowColour, QRgb textColour);
