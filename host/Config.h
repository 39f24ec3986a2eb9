#pragma once

#include <QObject>

namespace vexa {
class ModuleObject;
}

/*!
 * The configuration store: the INI file "config.ini" of the working directory mirrored in the node
 * "vexa.cfg". Groups become dotted paths: the entry qt_scale_factor of group [env] is
 * "vexa.cfg.env.qt_scale_factor".
 */
class Config : public QObject {
    Q_OBJECT
public:
    explicit Config(QObject* parent = nullptr);
    ~Config() override;

    /// Reads "config.ini" of the working directory into the node. Keys are added or replaced, never removed;
    /// lines that do not parse are ignored and a missing file leaves the node as it is.
    void read();
    /// The node "vexa.cfg".
    vexa::ModuleObject* mobj() const;
};
