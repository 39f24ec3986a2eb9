#pragma once

#include <QObject>

namespace vexa {
class ModuleObject;
}

/*!
 * The product profile: the tree in the core's binary form, kept beside the executable under its base name
 * with the extension ".profile", loaded into the node "vexa.profile".
 */
class Profile : public QObject {
    Q_OBJECT
public:
    explicit Profile(QObject* parent = nullptr);
    ~Profile() override;

    /// The profile file of the running program: its directory, its base name, ".profile".
    static QString defaultPath();
    /// Loads \a path into the node; false (node unchanged) when the file is missing or not a profile.
    bool load(const QString& path);
    /// The node "vexa.profile".
    vexa::ModuleObject* mobj() const;
};
