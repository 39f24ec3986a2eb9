#pragma once

#include <QProxyStyle>

/*!
 * The application's style, with its standard icons read when they are first drawn or measured instead of
 * when a widget asks for them. A menu bar asks for its extension arrow as it is made, and reading that one
 * image through Qt's image reader first loads every image format plug-in: most windows never show the arrow.
 * Everything else is the base style's own.
 */
class LazyIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    /// Takes over \a base (the application's style when null).
    explicit LazyIconStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
