// The splash screen's status line: what is on screen after a run of messages, and how much each repaints.
#include <vexa/host/SplashScreen.h>

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QtTest>

namespace {

// A picture with something different under every pixel, so that a stale or missing piece of it shows.
QPixmap picture() {
    QImage image(360, 220, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 5) & 0xff, (x + y) & 0xff));
    }
    return QPixmap::fromImage(image);
}

// The rectangles of the paint events a widget gets.
class PaintLog : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent*>(event)->rect());
        return QObject::eventFilter(watched, event);
    }
    QList<QRect> rects;
};

} // namespace

class TstHostSplashScreen : public QObject {
    Q_OBJECT
private slots:
    void screenShowsTheLastMessageOnly_data();
    void screenShowsTheLastMessageOnly();
    void aMessageRepaintsItsBandOnly();
    void aNewTranslationPaintsNothing();
};

void TstHostSplashScreen::screenShowsTheLastMessageOnly_data() {
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("alignment");

    const int bottomLeft = int(Qt::AlignBottom | Qt::AlignLeft);
    const int bottomCentre = int(Qt::AlignBottom | Qt::AlignHCenter);
    QTest::newRow("longer, then shorter")
        << QStringList{"Loading submodules and more...", "Rendering..."} << bottomLeft;
    QTest::newRow("shorter, then longer")
        << QStringList{"Rendering...", "Initializing interface elements..."} << bottomLeft;
    QTest::newRow("lifted by blank lines, centred")
        << QStringList{"Program starting...\n\n", "Preparing content...\n"} << bottomCentre;
    QTest::newRow("two lines, then one") << QStringList{"first line\nsecond line", "one"} << bottomLeft;
    QTest::newRow("then nothing") << QStringList{"Program starting...", ""} << bottomLeft;
    QTest::newRow("top right, italic size")
        << QStringList{"Wwwwwwwwww fffff", "i"} << int(Qt::AlignTop | Qt::AlignRight);
}

// Each message leaves on screen exactly what a splash that only ever showed the last one paints whole.
void TstHostSplashScreen::screenShowsTheLastMessageOnly() {
    QFETCH(QStringList, messages);
    QFETCH(int, alignment);

    QFont font;
    font.setPointSize(14);
    font.setItalic(true);
    SplashScreen splash(picture());
    splash.setFont(font);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    for (const QString& message : messages)
        splash.showStatus(message, alignment, Qt::white);
    QCOMPARE(splash.status(), messages.last());

    SplashScreen fresh(picture());
    fresh.setFont(font);
    fresh.showStatus(messages.last(), alignment, Qt::white);
    const QImage expected = fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage onScreen =
        splash.screen()->grabWindow(splash.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.size(), expected.size());
    QVERIFY2(onScreen == expected, "the screen keeps a piece of an earlier message or misses the last one");
}

void TstHostSplashScreen::aMessageRepaintsItsBandOnly() {
    SplashScreen splash(picture());
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    PaintLog log;
    splash.installEventFilter(&log);
    QSignalSpy changed(&splash, &QSplashScreen::messageChanged);

    const int alignment = int(Qt::AlignBottom | Qt::AlignLeft);
    splash.showStatus(QStringLiteral("Loading submodules..."), alignment, Qt::white);
    splash.showStatus(QStringLiteral("Rendering..."), alignment, Qt::white);
    QCOMPARE(log.rects.size(), 2);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().first().toString(), QStringLiteral("Rendering..."));
    const int whole = splash.width() * splash.height();
    for (const QRect& painted : qAsConst(log.rects)) {
        QVERIFY(painted.bottom() == splash.rect().bottom());
        QVERIFY2(painted.width() * painted.height() < whole / 4, "a message repainted the whole picture");
    }
}

// The plug-ins install their translations while the splash shows; each install tells the application, which
// tells every window, that the language changed.
void TstHostSplashScreen::aNewTranslationPaintsNothing() {
    SplashScreen splash(picture());
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    splash.showStatus(QStringLiteral("Loading submodules..."), int(Qt::AlignBottom), Qt::white);
    PaintLog log;
    splash.installEventFilter(&log);

    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &languageChange);
    QTest::qWait(50); // the windows are told by posted events, and a repaint would follow as one more
    QVERIFY2(log.rects.isEmpty(), "a change of language repainted the splash");
    QCOMPARE(splash.status(), QStringLiteral("Loading submodules..."));
}

QTEST_MAIN(TstHostSplashScreen)
#include "tst_host_splashscreen.moc"
