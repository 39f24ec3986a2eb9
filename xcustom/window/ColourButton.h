#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QColor>
#include <QPushButton>

class QColorDialog;

/*!
 * A colour field in words: a swatch and the colour's name ("Dark grey"), the stored text in its tool tip.
 * A click chooses another colour through QColorDialog, without holding the window.
 *
 * The value is the stored text as it is (a "#rrggbb", a colour name, a theme reference, or empty for
 * none): untouched, it is given back unchanged, so a save writes nothing for it; a chosen colour becomes
 * "#rrggbb" ("#aarrggbb" when not opaque).
 */
class XCUSTOM_EXPORT ColourButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColourButton(QWidget* parent = nullptr);

    /// The stored text.
    QString value() const { return m_value; }
    /// Shows \a value, a stored colour text.
    void setValue(const QString& value);
    /// The colour \a value stands for (theme references followed); invalid for none.
    static QColor colourOf(const QString& value);
    /// A colour's name for the operator, in the window's language: one of a few words ("Red", "Light
    /// grey"), the nearest; "None" for an invalid colour.
    static QString nameOf(const QColor& colour);

    /// The chooser while it is open; null otherwise.
    QColorDialog* chooser() const { return m_chooser; }

public slots:
    /// Takes \a colour as chosen: the value becomes its text form.
    void choose(const QColor& colour);
    /// Opens the chooser on the colour shown.
    void openChooser();

signals:
    /// The operator chose a colour.
    void valueChosen(const QString& value);

private:
    void showValue();

    QString m_value;
    QColorDialog* m_chooser = nullptr;
};
