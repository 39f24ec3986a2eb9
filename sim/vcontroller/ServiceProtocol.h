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
 */
class ServiceProtocol {
public:
    explicit ServiceProtocol(RobotModel* model);

    /// The answer to \a request; \a watches holds the keys this peer watches and is updated by "w".
    QJsonObject answer(const QJsonObject& request, QSet<QString>* watches) const;
    /// The push for a watched \a key whose value changed.
    QJsonObject push(const QString& key) const;

private:
    QJsonValue get(const QString& name, const QJsonValue& request) const;
    QJsonValue set(const QString& name, const QJsonValue& value) const;
    /// The data key that \a name starts with, and the path after it; false when there is none.
    bool splitKey(const QString& name, QString* key, QString* rest) const;

    RobotModel* m_model;
};

} // namespace vsim
