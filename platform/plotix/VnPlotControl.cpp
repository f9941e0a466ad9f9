/*
 * Holds the static helpers shared by every VnPlotControl: conversion between QColor and colour
 * references, and removal of the text wrapper. The constructor and destructor add nothing to
 * QWidget.
 */
#include "VnPlotControl.h"

VnPlotControl::VnPlotControl(QWidget* aParent) : QWidget(aParent)
{
}

VnPlotControl::~VnPlotControl() = default;

uint VnPlotControl::colorRef(const QColor& aColor)
{
    const QColor rgb = aColor.toRgb();
    // Red 1, green 2, blue 3 gives 1 + 512 + 196608 = 197121; alpha is dropped.
    return uint(rgb.red()) + 256u * uint(rgb.green()) + 65536u * uint(rgb.blue());
}

QColor VnPlotControl::fromColorRef(uint aColorRef)
{
    // Bits above the lowest 24 are ignored and the colour comes back opaque.
    return QColor(int(aColorRef & 0xFF), int((aColorRef >> 8) & 0xFF), int((aColorRef >> 16) & 0xFF));
}

QString VnPlotControl::stripMarkup(const QString& aText)
{
    static const QString open = QStringLiteral("<n>");
    static const QString close = QStringLiteral("</>");
    // The size check stops "<n>" and "</>" from overlapping: "<n>/>" comes back unchanged, while
    // "<n></>" gives an empty string.
    if (aText.size() >= open.size() + close.size() && aText.startsWith(open) && aText.endsWith(close))
        return aText.mid(open.size(), aText.size() - open.size() - close.size());
    return aText;
}
