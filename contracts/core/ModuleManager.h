#pragma once

#include <vexa/core/ModuleObject.h>

#include <QJsonValue>

namespace vexa {

/*!
 * The tree's owner: the root node, the shared empty node, top-node registration and the file forms.
 * Reached through vexa::m().
 */
class VEXACORE_EXPORT ModuleManager : public QObject {
    Q_OBJECT
public:
    static ModuleManager& instance();

    ModuleObject* rootMobj() const { return m_root; }
    /// The node every failed lookup returns; its edits fail and its getters give defaults.
    ModuleObject* emptyMobj() const { return m_empty; }
    /// Node at a full path from the root, or the empty node.
    ModuleObject* mobj(const QString& path) const;

    /// Makes (or returns the existing) node at \a name below the root, splitting at dots.
    ModuleObject* regist(QObject* owner, const QString& name);
    /// Removes and deletes the node at \a name; false when there is none.
    bool cancel(QObject* owner, const QString& name);

    // ---- files (written atomically; a failed write leaves the old file) ---------------------------
    /// Parses a JSON file (see JsonReader); a missing or bad file gives an undefined value and a log line.
    static QJsonValue readFromJson(const QString& path);
    /// Reads a JSON file straight into \a node (see ModuleObject::importFromJsonText); false on any failure.
    static bool readFromJsonFile(QObject* sender, ModuleObject* node, const QString& path);
    /// With \a indent the document is indented, else compact.
    static bool writeToJson(const QString& path, const QJsonValue& value, bool indent = true);
    /// Writes \a node's JSON text (see ModuleObject::exportToJsonText), the same bytes as writeToJson() of
    /// its exportToJson(); a node that is neither an object nor a list is refused with a log line.
    static bool writeToJsonFile(const QString& path, const ModuleObject* node, bool indent = true);
    /// Reads a file's bytes (an empty array and a log line when it cannot be read).
    static QByteArray readFromBin(const QString& path);
    /// \a permissions < 0 keeps the default; with \a createPath missing folders are made.
    static bool writeToBin(const QString& path, const QByteArray& bytes, int permissions = -1,
                           bool createPath = true);
    /// Reads an XML tree file into \a node (see ModuleObject::importFromXmlStr); false on any failure.
    static bool readFromXmlFile(QObject* sender, ModuleObject* node, const QString& path);
    /// With \a indent the file is indented; with \a createPath missing folders are made.
    static bool writeToXmlFile(const QString& path, const ModuleObject* node, bool indent = true,
                               bool createPath = false);

private:
    ModuleManager();
    ~ModuleManager() override;

    ModuleObject* m_root = nullptr;
    ModuleObject* m_empty = nullptr;
};

/// The module manager.
VEXACORE_EXPORT ModuleManager& m();
/// Node at a full path from the root, or the empty node.
VEXACORE_EXPORT ModuleObject* m(const QString& path);

} // namespace vexa
