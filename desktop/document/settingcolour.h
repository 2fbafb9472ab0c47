// Colours as the settings keep them ("BgColor"): red in bits 0-7, green 8-15, blue 16-23.
#pragma once

#include <QColor>

inline QColor ColourFromSetting(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

inline int SettingOfColour(const QColor& colour)
{
    return colour.red() | colour.green() << 8 | colour.blue() << 16;
}
