#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

namespace vsim {

class RobotModel;

/*!
 * The controller service's protocol over the robot model: one request object in, one answer object out.
 *
 * Sections: "vexa" (handshake: version and the offered keys), "g" get, "s" set, "c" command, "w" watch.
 * Each section's members are keys; a key may be followed by a path into its value ("data.var.speed"), and
 * a member holding an object asks only for the children it names. Answers mirror the request: the same id
 * and sections, each key holding its value, its result, or a negative error code (RobotModel::Error).
 * Commands run for the protocol's client, so a jog belongs to whoever started it.
 *
 * A caller that can wait passes \a pending: "project.reload" and "sys.calc.reach" then only begin
 * (RobotModel::beginReload(), beginReach()), the member holds null and \a pending names the key; the result
 * comes with RobotModel::reloadFinished() or reachFinished(). One key a message: a second one, or any without
 * \a pending, runs to its end before the answer.
 */
class ServiceProtocol {
public:
    /// The protocol of the client \a client (any token that identifies it; null: a single local client).
    explicit ServiceProtocol(RobotModel* model, const void* client = nullptr);

    /// The answer to \a request; \a watches holds the keys this peer watches and is updated by "w".
    QJsonObject answer(const QJsonObject& request, QSet<QString>* watches, QString* pending = nullptr) const;
    /*!
     * The answer to one message as it came off the wire. Text that is not a JSON object but still shows its
     * id gets an error answer, so the peer's request fails at once instead of running into its time-out: the
     * id, "e" with the reason, and every request section seen ("g", "s", "c", "w") answering
     * RobotModel::InvalidParameter (for a "#" id the section itself, else its member named by the id). With
     * no readable id the answer is empty (nothing to send). \a error says what was wrong, if anything.
     */
    QJsonObject answer(const QByteArray& message, QSet<QString>* watches, QString* error,
                       QString* pending = nullptr) const;
    /// The push for a watched \a key whose value changed.
    QJsonObject push(const QString& key) const;

private:
    static QJsonObject refusal(const QByteArray& message, const QString& reason);
    QJsonValue get(const QString& name, const QJsonValue& request) const;
    /// The value of the data key \a key, of which the path \a rest or the shape \a request will be read.
    QJsonValue dataFor(const QString& key, const QString& rest, const QJsonValue& request) const;
    QJsonValue set(const QString& name, const QJsonValue& value) const;
    /// The data key that \a name starts with, and the path after it; false when there is none.
    bool splitKey(const QString& name, QString* key, QString* rest) const;

    RobotModel* m_model;
    const void* m_client;
};

} // namespace vsim
