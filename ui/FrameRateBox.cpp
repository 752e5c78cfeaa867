/*
 * Formats the value in the user's locale without group separators, then trims trailing fractional
 * zeros and a bare decimal point.
 */
#include "ui/FrameRateBox.h"

FrameRateBox::FrameRateBox(QWidget* parent) : QDoubleSpinBox(parent) {}

QString FrameRateBox::textFromValue(double value) const
{
    QLocale format = locale();
    format.setNumberOptions(format.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = format.toString(value, 'f', decimals());
    const QString point = format.decimalPoint();
    const qsizetype at = text.indexOf(point);
    // With no point (zero decimals), trailing zeros belong to the whole number, as in 240.
    if (at < 0)
        return text;
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(point))
        text.chop(point.size());
    return text;
}
