#pragma once

#include <QDoubleSpinBox>

// A number of frames per second: whole rates show without decimals ("24"), others with the
// ones they need ("29.97"), in the user's regional format.
class FrameRateBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit FrameRateBox(QWidget* parent = nullptr);

    QString textFromValue(double value) const override;
};
