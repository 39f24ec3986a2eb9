#pragma once

#include <vexa/zuno/VexaZunoGlobal.h>

#include <QDoubleSpinBox>

namespace zuno {

/*!
 * A double spin box set up for robot values: three decimals (a micrometre in millimetres, a thousandth of a
 * degree), a range wide enough for any position or variable, no group separators (the text stays a plain
 * number), and the wheel turns it only when it has focus, so scrolling a form does not change values.
 */
class VEXAZUNO_EXPORT DoubleSpin : public QDoubleSpinBox {
    Q_OBJECT
public:
    static constexpr int DefaultDecimals = 3;
    static constexpr double DefaultLimit = 1e9;

    explicit DoubleSpin(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace zuno
