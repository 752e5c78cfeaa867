#pragma once

class QWidget;

// The layouts give each label a fixed width, measured with another font than the one the
// system may use here. A label whose text would not fit gets a narrower font of the same
// size (horizontal stretch), so that no caption is cut off.
void FitLabels(QWidget& window);
