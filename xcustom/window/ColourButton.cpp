/*
 * A push button that shows a stored colour text as a swatch icon and a rough name, and lets the
 * user pick another colour in a non-modal QColorDialog. setValue and choose both end in showValue,
 * which resolves the text through colourOf, names it with nameOf and paints the swatch; only
 * choose emits valueChosen. At most one chooser is open at a time: m_chooser holds it until it is
 * destroyed on close.
 */
#include <xcustom/ColourButton.h>

#include <vexax/Theme.h>

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace {

/// The names of a hue, dark to light.
struct Hue {
    // The rows ascend by this bound, and the first whose bound exceeds the hue gives the name. For
    // hue 200 the bounds 15 to 190 all fail and 255 holds, giving blue.
    int below; // the hue (degrees) up to which the name holds
    const char* dark;
    const char* plain;
    const char* light;
};

// Whole names, never words glued together: each is one text to translate.
const Hue Hues[] = {
    {15, QT_TRANSLATE_NOOP("ColourButton", "Dark red"), QT_TRANSLATE_NOOP("ColourButton", "Red"),
     QT_TRANSLATE_NOOP("ColourButton", "Light red")},
    {40, QT_TRANSLATE_NOOP("ColourButton", "Brown"), QT_TRANSLATE_NOOP("ColourButton", "Orange"),
     QT_TRANSLATE_NOOP("ColourButton", "Light orange")},
    {70, QT_TRANSLATE_NOOP("ColourButton", "Olive"), QT_TRANSLATE_NOOP("ColourButton", "Yellow"),
     QT_TRANSLATE_NOOP("ColourButton", "Light yellow")},
    {160, QT_TRANSLATE_NOOP("ColourButton", "Dark green"), QT_TRANSLATE_NOOP("ColourButton", "Green"),
     QT_TRANSLATE_NOOP("ColourButton", "Light green")},
    {190, QT_TRANSLATE_NOOP("ColourButton", "Dark cyan"), QT_TRANSLATE_NOOP("ColourButton", "Cyan"),
     QT_TRANSLATE_NOOP("ColourButton", "Light cyan")},
    {255, QT_TRANSLATE_NOOP("ColourButton", "Dark blue"), QT_TRANSLATE_NOOP("ColourButton", "Blue"),
     QT_TRANSLATE_NOOP("ColourButton", "Light blue")},
    {290, QT_TRANSLATE_NOOP("ColourButton", "Dark purple"), QT_TRANSLATE_NOOP("ColourButton", "Purple"),
     QT_TRANSLATE_NOOP("ColourButton", "Light purple")},
    {345, QT_TRANSLATE_NOOP("ColourButton", "Dark pink"), QT_TRANSLATE_NOOP("ColourButton", "Pink"),
     QT_TRANSLATE_NOOP("ColourButton", "Light pink")},
    {361, QT_TRANSLATE_NOOP("ColourButton", "Dark red"), QT_TRANSLATE_NOOP("ColourButton", "Red"),
     QT_TRANSLATE_NOOP("ColourButton", "Light red")},
};

// The swatch is a square this many pixels wide, which is also the button's icon size.
constexpr int SwatchSide = 16;

} // namespace

ColourButton::ColourButton(QWidget* parent)
    : QPushButton(parent) {
    setIconSize(QSize(SwatchSide, SwatchSide));
    connect(this, &QPushButton::clicked, this, &ColourButton::openChooser);
    showValue();
}

void ColourButton::setValue(const QString& value) {
    m_value = value;
    showValue();
}

QColor ColourButton::colourOf(const QString& value) {
    // An empty text means no colour. Any other text is resolved through the theme.
    return value.isEmpty() ? QColor() : vx::xtheme::color(value);
}

QString ColourButton::nameOf(const QColor& colour) {
    if (!colour.isValid())
        return tr("None");
    if (colour.alpha() == 0)
        return tr("Transparent");
    const int lightness = colour.lightness();
    // Greys by their lightness; a faint tint is still grey to the eye.
    if (colour.hslSaturation() < 40 || lightness < 24 || lightness > 246) {
        if (lightness < 32)
            return tr("Black");
        if (lightness < 100)
            return tr("Dark grey");
        if (lightness < 170)
            return tr("Grey");
        if (lightness < 240)
            return tr("Light grey");
        return tr("White");
    }
    // hslHue gives -1 for an achromatic colour, so it is clamped to 0 to stay inside the first
    // row.
    const int hue = qMax(0, colour.hslHue());
    for (const Hue& h : Hues) {
        if (hue < h.below)
            return tr(lightness < 90 ? h.dark : lightness > 190 ? h.light : h.plain);
    }
    return tr("Red");
}

void ColourButton::choose(const QColor& colour) {
    if (!colour.isValid())
        return;
    // For example, red at alpha 128 is stored as "#80ff0000".
    m_value = colour.alpha() == 255 ? colour.name(QColor::HexRgb) : colour.name(QColor::HexArgb);
    // The button shows the new colour before valueChosen reaches any receiver.
    showValue();
    emit valueChosen(m_value);
}

void ColourButton::openChooser() {
    if (m_chooser) {
        // A second click brings the open chooser to the front instead of opening another.
        m_chooser->raise();
        return;
    }
    const QColor shown = colourOf(m_value);
    // A value that is empty or does not resolve starts the chooser at white.
    m_chooser = new QColorDialog(shown.isValid() ? shown : QColor(Qt::white), this);
    // Deletion on close, together with the destroyed handler below, clears m_chooser so the next
    // click builds a new dialog.
    m_chooser->setAttribute(Qt::WA_DeleteOnClose);
    // With the alpha channel shown, a translucent colour can be chosen, and choose then stores it
    // in the "#aarrggbb" form.
    m_chooser->setOption(QColorDialog::ShowAlphaChannel);
    connect(m_chooser, &QColorDialog::colorSelected, this, &ColourButton::choose);
    connect(m_chooser, &QObject::destroyed, this, [this] { m_chooser = nullptr; });
    // Open, not exec: the window and its blocks go on while a colour is chosen.
    m_chooser->open();
}

void ColourButton::showValue() {
    const QColor colour = colourOf(m_value);
    setText(nameOf(colour));
    setToolTip(m_value.isEmpty() ? tr("No colour") : m_value);
    QPixmap swatch(SwatchSide, SwatchSide);
    // The pixmap starts transparent so only the square shows on the button.
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setPen(QColor(Qt::gray));
    painter.setBrush(colour.isValid() ? QBrush(colour) : QBrush(Qt::NoBrush));
    // A rectangle one pixel smaller than the pixmap keeps its one-pixel outline inside the
    // 16-pixel pixmap.
    painter.drawRect(0, 0, SwatchSide - 1, SwatchSide - 1);
    if (!colour.isValid())
        painter.drawLine(0, SwatchSide - 1, SwatchSide - 1, 0);
    // Painting must end before the pixmap is turned into the icon.
    painter.end();
    setIcon(QIcon(swatch));
}
