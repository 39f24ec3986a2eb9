/*
 * Checks that LazyIconStyle, wrapping a Fusion style, hands out standard icons equal to those of a
 * plain Fusion style. It compares null state, sizes and normal and disabled pixmaps, and the menu
 * bar's extension arrow. It also checks what an icon gives when the style is deleted before the
 * icon is read.
 */
#include <vexa/host/LazyIconStyle.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

#include <memory>

// The style's standard icons are read when first needed, and are then the base style's icons exactly.
class TstHostLazyIconStyle : public QObject {
    Q_OBJECT
private slots:
    void iconsAreTheBaseStylesIcons_data();
    void iconsAreTheBaseStylesIcons();
    void menuBarArrowIsDrawnAsBefore();
    void styleGoneBeforeTheIconIsRead();
};

void TstHostLazyIconStyle::iconsAreTheBaseStylesIcons_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("menu bar arrow") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
    QTest::newRow("message box warning") << int(QStyle::SP_MessageBoxWarning);
    QTest::newRow("dialog ok") << int(QStyle::SP_DialogOkButton);
    QTest::newRow("line edit clear") << int(QStyle::SP_LineEditClearButton);
    // A value past the standard pixmaps; whatever plain Fusion returns, null or not, the lazy
    // style must match.
    QTest::newRow("no such icon") << int(QStyle::SP_CustomBase + 7);
}

void TstHostLazyIconStyle::iconsAreTheBaseStylesIcons() {
    QFETCH(int, which);
    const auto pixmap = QStyle::StandardPixmap(which);
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    // Gets its own Fusion instance, separate from the plain one it is compared with.
    LazyIconStyle lazy(QStyleFactory::create(QStringLiteral("Fusion")));
    const QIcon expected = plain->standardIcon(pixmap);
    const QIcon icon = lazy.standardIcon(pixmap);
    QCOMPARE(icon.isNull(), expected.isNull());
    QCOMPARE(icon.availableSizes(), expected.availableSizes());
    for (const int side : {16, 24, 32}) {
        // Reading sizes and pixmaps is what makes the lazy icon fetch from the base style.
        QCOMPARE(icon.actualSize(QSize(side, side)), expected.actualSize(QSize(side, side)));
        QCOMPARE(icon.pixmap(side).toImage(), expected.pixmap(side).toImage());
        QCOMPARE(icon.pixmap(side, QIcon::Disabled).toImage(),
                 expected.pixmap(side, QIcon::Disabled).toImage());
    }
    const QIcon copy = icon; // a copy shares what the first one read
    QCOMPARE(copy.pixmap(16).toImage(), expected.pixmap(16).toImage());
}

void TstHostLazyIconStyle::menuBarArrowIsDrawnAsBefore() {
    // The style is set before the menu bar exists so its extension button takes the arrow from the
    // lazy style; QApplication takes ownership of it.
    QApplication::setStyle(new LazyIconStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QMenuBar bar;
    // Qt's own name for the menu bar's extension button.
    auto* arrow = bar.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(arrow);
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    const QIcon expected = plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &bar);
    QVERIFY(!arrow->icon().isNull());
    QCOMPARE(arrow->icon().pixmap(16).toImage(), expected.pixmap(16).toImage());
}

void TstHostLazyIconStyle::styleGoneBeforeTheIconIsRead() {
    auto* lazy = new LazyIconStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QIcon icon = lazy->standardIcon(QStyle::SP_MessageBoxWarning);
    // The icon was handed out but never read; once its style is gone it reads as null instead of
    // drawing anything.
    delete lazy;
    QVERIFY(icon.isNull());
    QVERIFY(icon.pixmap(16).isNull());
}

QTEST_MAIN(TstHostLazyIconStyle)
#include "tst_host_lazyiconstyle.moc"
