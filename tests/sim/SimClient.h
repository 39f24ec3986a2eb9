#pragma once

#include <vexa/sim/ControllerServer.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtTest>

/// A client of the controller service that sends one request per line and collects the answers.
struct Client {
    QTcpSocket socket;
    QByteArray received;

    bool connectTo(const vsim::ControllerServer& server) { return connectTo(server.port()); }
    bool connectTo(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(10000);
    }
    void send(const QByteArray& request) {
        socket.write(request + '\r');
        socket.flush();
    }
    /// The answers received so far, one object each.
    QList<QJsonObject> answers() {
        received += socket.readAll();
        QList<QJsonObject> list;
        for (const QByteArray& piece : received.split('\r'))
            if (!piece.isEmpty())
                list.append(QJsonDocument::fromJson(piece).object());
        return list;
    }
    /// Sends \a request under an id of its own and waits for its answer (empty when none comes).
    QJsonObject ask(QJsonObject request) {
        const QString id = QStringLiteral("#a%1").arg(++m_asked);
        request.insert(QStringLiteral("id"), id);
        send(QJsonDocument(request).toJson(QJsonDocument::Compact));
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            for (const QJsonObject& answer : answers()) {
                if (answer.value(QStringLiteral("id")).toString() == id)
                    return answer;
            }
            QTest::qWait(1);
        }
        return QJsonObject();
    }
    /// The result of the command \a key with \a param (undefined when no answer comes).
    QJsonValue command(const QString& key, const QJsonValue& param = QJsonValue()) {
        return ask({{QStringLiteral("c"), QJsonObject{{key, param}}}})
            .value(QStringLiteral("c"))
            .toObject()
            .value(key);
    }
    /// The value of the data key \a key.
    QJsonValue get(const QString& key) {
        return ask({{QStringLiteral("g"), QJsonObject{{key, QJsonValue()}}}})
            .value(QStringLiteral("g"))
            .toObject()
            .value(key);
    }

private:
    int m_asked = 0;
};
