#pragma once

#include <vexa/core/ModuleObject.h>

#include <QJsonValue>
#include <QSaveFile>
#include <QStringList>
#include <QVector>

#include <memory>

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
    /// With \a indent the file is indented; with \a createPath missing folders are made. The text is
    /// exportToXmlStr(4 or -1, true) in UTF-8, written straight from the tree.
    static bool writeToXmlFile(const QString& path, const ModuleObject* node, bool indent = true,
                               bool createPath = false);

    /// A child of the root of an XML file written from parts: \a node's value, list-ness and children under
    /// the name \a name. A null node stands for an empty one.
    struct XmlPart {
        QString name;
        const ModuleObject* node = nullptr;
    };
    /*!
     * Writes an XML file straight from the open tree, without copying anything into a tree of the file's
     * shape: the root element \a rootName, without a value, has \a parts as its children, in order.
     *
     * \a skip names run-time children that mean nothing in a file; each is left out with its subtree. A skip
     * path runs from the root's children down, names joined by "." and "*" standing for any one name:
     * "pages.*.modules.*._p.ref" leaves out the "ref" child of every "_p" of every element of every page's
     * "modules". At most 64 paths; a name in a path cannot contain a dot. An element without a value that
     * held only skipped children is left out too (outside lists, where elements keep their places).
     *
     * The file holds the same bytes as writeToXmlFile() of a root node named \a rootName holding copies of
     * the parts, in order, without the skipped nodes and the elements they left empty. False with a log line
     * for a malformed skip path or a failed write.
     */
    static bool writeToXmlFile(const QString& path, const QString& rootName, const QVector<XmlPart>& parts,
                               const QStringList& skip = QStringList(), bool indent = true,
                               bool createPath = false);
    /*!
     * The same file, written but not yet in place: its bytes are in a temporary file beside \a path, and
     * commit() (a flush to disk, then the rename over \a path) is the caller's, who may run it on another
     * thread while going on with other work. Null, with a log line, when the writing failed; deleting the
     * file uncommitted drops the temporary file and leaves \a path as it was.
     */
    static std::unique_ptr<QSaveFile> writeToXmlFileUncommitted(const QString& path, const QString& rootName,
                                                                const QVector<XmlPart>& parts,
                                                                const QStringList& skip = QStringList(),
                                                                bool indent = true, bool createPath = false);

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
