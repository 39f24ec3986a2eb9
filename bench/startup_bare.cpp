// The baseline of the start-up benchmark: the nearest raw Qt Widgets program to ours, a main window shown
// with a line of text in it (so the font system starts, as it must for any real window), quitting at once.
// The window takes the size "--size WxH" gives, the program's own window size, so that both paint as many
// pixels.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QSize size(1024, 640);
    const int sizeAt = int(QCoreApplication::arguments().indexOf(QStringLiteral("--size")));
    if (sizeAt > 0 && sizeAt + 1 < QCoreApplication::arguments().size()) {
        const QStringList sides = QCoreApplication::arguments().at(sizeAt + 1).split(QLatin1Char('x'));
        if (sides.size() == 2 && sides.at(0).toInt() > 0 && sides.at(1).toInt() > 0)
            size = QSize(sides.at(0).toInt(), sides.at(1).toInt());
    }
    QMainWindow window;
    window.resize(size);
    QLabel text(QStringLiteral("Vexa"), &window);
    window.setCentralWidget(&text);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
