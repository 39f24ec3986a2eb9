// The baseline of the start-up benchmark: the nearest raw Qt Widgets program to ours, a main window shown with
// a line of text in it (so the font system starts, as it must for any real window), quitting at once.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 640);
    QLabel text(QStringLiteral("Vexa"), &window);
    window.setCentralWidget(&text);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
