#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QTcpSocket>
#include <QtTest>

/// The end of every answer of the remote terminal.
inline const QByteArray& endMarker() {
    static const QByteArray marker = QByteArrayLiteral("######\r");
    return marker;
}

/// A test client of the remote terminal that keeps everything it receives.
class TerminalTestClient : public QObject {
public:
    explicit TerminalTestClient(quint16 port) {
        connect(&socket, &QTcpSocket::readyRead, this, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    void send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }
    /// Waits until \a count end markers have come in; gives what came and forgets it.
    QByteArray answer(int count = 1, int timeoutMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (received.count(endMarker()) < count && timer.elapsed() < timeoutMs)
            QTest::qWait(5);
        QByteArray out;
        out.swap(received);
        return out;
    }
    QTcpSocket socket;
    QByteArray received;
};

/// Keeps the log lines issued while it exists (the program's log goes through Qt's message handler).
class LogCapture {
public:
    LogCapture() {
        s_lines = QStringList();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    QStringList lines() const {
        QMutexLocker locker(&s_lock);
        return s_lines;
    }
    QStringList matching(const QString& text) const { return lines().filter(text); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        {
            QMutexLocker locker(&s_lock);
            s_lines.append(text);
        }
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
    static inline QMutex s_lock;
};
