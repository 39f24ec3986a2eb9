#pragma once

#include <vexa/core/VexaCoreGlobal.h>

#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <vector>

namespace vexa {

class ModuleManager;

/*!
 * One node of the module object tree: a name, a QVariant value and ordered children.
 *
 * Paths join names with ".". A child's own name may contain dots ("sys.posture"), so lookups match, at each
 * level, the longest run of path segments that names an existing child. Creating operations split the part
 * that does not exist at its dots. "#i" reaches the i-th child of any node. Children of a list node have no
 * names of their own: their name() is "#i", following every insert, remove and reorder.
 *
 * Lookups never return null: a missing node is m().emptyMobj(), whose getters give the default and whose
 * edits fail. Every edit names its sender, which the signals pass on so watchers can tell who changed what.
 *
 * The tree lives on the GUI thread and is touched only there.
 */
class VEXACORE_EXPORT ModuleObject : public QObject {
    Q_OBJECT
public:
    /// Kinds reported by activated() on a watched node.
    enum ActivatedKind { Added = 0, Removed = 1, Changed = 2, Reordered = 3 };
    Q_ENUM(ActivatedKind)

    /// A free node, owned by the caller until it is inserted somewhere.
    explicit ModuleObject(const QString& name = QString(), bool list = false);
    ~ModuleObject() override;

    // Nodes come from pooled blocks rather than one heap allocation each: see NodeArena.
    static void* operator new(std::size_t size);
    static void operator delete(void* node);

    // ---- identity -------------------------------------------------------------------------------
    /// The node's name; "#i" for an element of a list node.
    QString name() const;
    /// Name relative to the parent: the same as name().
    QString rname() const { return name(); }
    /// Path from \a base (default: the root) down to this node, names joined by ".".
    QString fullName(const ModuleObject* base = nullptr) const;
    /// Whether this is the manager's empty node, what a lookup that finds nothing gives. Compared by address:
    /// asking whether a path led anywhere does not read the node it led to.
    bool isEmptyMobj() const { return this == s_emptyNode; }
    bool isList() const { return m_list; }
    /// Turns list-ness on or off; children of a list lose their own names.
    void setList(bool list);
    /// A child name not used yet: \a prefix followed by the lowest free number.
    QString generateId(const QString& prefix = QStringLiteral("id")) const;

    /// N for a relative name "#N", else -1.
    static int indexOfRname(const QString& rname);
    static QString mName(const QString& a, const QString& b);
    static QString mIndex(int i) { return QLatin1Char('#') + QString::number(i); }

    // ---- lookups: never null, the empty node when missing -----------------------------------------
    /// Child by name (or "#i"); with \a recursive the first match in the subtree, depth first.
    ModuleObject* c(const QString& name, bool recursive = false) const;
    ModuleObject* c(int index) const;
    ModuleObject* cmobj(const QString& name, bool recursive = false) const { return c(name, recursive); }
    ModuleObject* cmobj(int index) const { return c(index); }
    /// Node at a relative dotted path; an empty path is this node.
    ModuleObject* r(const QString& path) const;
    ModuleObject* rmobj(const QString& path) const { return r(path); }
    /// Ancestor: level 0 and 1 are the parent, 2 the grandparent, ...
    ModuleObject* p(int level = 0) const;
    ModuleObject* pmobj(int level = 0) const { return p(level); }
    /// Sibling by name (a "brother").
    ModuleObject* b(const QString& name) const;
    ModuleObject* first() const;
    ModuleObject* last() const;
    ModuleObject* nextBmobj() const;
    ModuleObject* prevBmobj() const;

    // ---- queries --------------------------------------------------------------------------------
    /// With an empty name: whether there is at least one child.
    bool hasCmobj(const QString& name, bool recursive = false) const;
    bool hasRmobj(const QString& path) const;
    QList<ModuleObject*> cmobjs(bool recursive = false) const;
    /// Child names; with \a recursive the paths of every descendant relative to this node.
    QStringList cmobjNames(bool recursive = false) const;
    int cmobjCount() const { return int(m_children.size()); }
    /// Number of nodes in the subtree, this node included.
    int size() const;
    /// Position in the parent, -1 for a free node.
    int indexInPmobj() const { return m_parent ? m_index : -1; }
    int depth() const;

    // ---- values ---------------------------------------------------------------------------------
    QVariant get(const QVariant& defaultValue = QVariant()) const;
    QString getString(const QString& defaultValue = QString()) const;
    int getInt(int defaultValue = 0) const;
    double getDouble(double defaultValue = 0.0) const;
    bool getBool(bool defaultValue = false) const;
    bool hasValue() const { return m_value.isValid(); }

    /// Sets this node's value and emits changed(), also when the value is equal. Returns this node.
    ModuleObject* set(QObject* sender, const QVariant& value);
    /// Sets the node at \a path; with \a create missing nodes are made (split at dots). Returns the node set,
    /// or the empty node when it does not exist.
    ModuleObject* set(QObject* sender, const QString& path, const QVariant& value, bool create = false);
    /// Fires changed(value, value, sender) without changing anything.
    void trigger(QObject* sender = nullptr);

    // ---- edits: sender first, false when nothing was done -----------------------------------------
    /// Creates the node at relative \a path (missing parts split at dots); false when it exists already.
    /// With \a list the last node is made a list node.
    bool insert(QObject* sender, const QString& path, bool list = false);
    /// Takes \a node (a free node) in at \a index (-1: at the end). With \a replace a child of the same name
    /// is removed first; without it a name clash fails. Ownership passes to this node on success.
    bool insert(QObject* sender, ModuleObject* node, bool replace = false, int index = -1);
    /// One child named by the whole text, dots included. Returns the existing child of that name if there is
    /// one; in a list node always appends a new element.
    ModuleObject* append(QObject* sender, const QString& name);
    /// Removes the child \a name (or "#i"); with \a now it is deleted at once, otherwise later (safe from
    /// inside one of its own signals).
    bool remove(QObject* sender, const QString& name, bool now = true);
    bool remove(QObject* sender, ModuleObject* child, bool now = true);
    /// Takes a child out without deleting it: the caller owns the returned node (null when not a child).
    ModuleObject* take(QObject* sender, ModuleObject* child);
    /// With \a children removes every child; with \a value also clears the value.
    bool clear(QObject* sender, bool children = true, bool value = false);
    bool reorder(QObject* sender, int from, int to);
    /// Moves the named children to the front in the given order; others keep their order behind them.
    /// Fails without change when a name is unknown or repeated.
    bool reorder(QObject* sender, const QStringList& names);
    /// Copies the value, list-ness and children of \a source in. \a autoInsert creates children missing
    /// here; \a autoRemove deletes children \a source does not have. (true, false) overlays; (true, true)
    /// makes an exact copy.
    bool copyFrom(QObject* sender, const ModuleObject* source, bool autoInsert = true,
                  bool autoRemove = false);

    // ---- forms ----------------------------------------------------------------------------------
    /*!
     * JSON form: a list node is an array, a node with children an object (its own value is then dropped:
     * JSON has no place for it), a leaf its value (null when it has none). Object keys come back in JSON's
     * sorted order. With \a typedText values JSON cannot hold (byte arrays, dates, ...) export as text,
     * otherwise as null. Run-time pointers are always null.
     */
    QJsonValue exportToJson(bool typedText = false) const;
    /*!
     * The same JSON written as text straight from the tree: byte for byte what QJsonDocument::toJson() makes
     * of exportToJson(\a typedText), compact or (with \a indented) indented, UTF-8. A node that is neither a
     * list nor has children gives its value's JSON text ("3", "\"a\"", "null").
     */
    QByteArray exportToJsonText(bool typedText = false, bool indented = false) const;
    /// Binary form: magic, version and CBOR; round-trips names, order, list-ness and value types exactly.
    /// With \a compress the CBOR is zlib-compressed (readers tell by the header).
    QByteArray exportToBin(bool compress = false) const;
    /// XML form; \a indent < 0 is compact. With \a declaration an XML declaration heads the text.
    QString exportToXmlStr(int indent = 4, bool declaration = false) const;

    /*!
     * Readers parse into a scratch tree first: bad input returns false with a log line and leaves this node
     * exactly as it was. \a autoInsert and \a autoRemove mean what they mean for copyFrom(). With \a quiet no
     * signal is emitted for the import (loading a tree nobody watches yet).
     */
    bool importFromJson(QObject* sender, const QJsonValue& value, bool autoInsert = true,
                        bool autoRemove = true, bool quiet = false);
    /// JSON text from outside (a file, a terminal, a peer), read by JsonReader straight into the tree: an
    /// object or an array, a repeated key keeping its last value.
    bool importFromJsonText(QObject* sender, const QByteArray& text, bool autoInsert = true,
                            bool autoRemove = true, bool quiet = false);
    bool importFromBin(QObject* sender, const QByteArray& bytes, bool autoInsert = true,
                       bool autoRemove = true, bool quiet = false);
    bool importFromXmlStr(QObject* sender, const QString& text, bool autoInsert = true,
                          bool autoRemove = true, bool quiet = false);
    /// Maps and hashes become children, lists become list nodes, anything else the value.
    bool importFromVariant(QObject* sender, const QVariant& value, bool autoInsert = true,
                           bool autoRemove = true, bool quiet = false);

    // ---- signals control ------------------------------------------------------------------------
    /// Mutes this node's signals (with \a recursive the whole subtree) until quiet(false).
    void quiet(bool on, bool recursive = false);
    bool isQuiet() const { return signalsBlocked(); }
    /// While on, this node emits activated() for every edit in its subtree (itself included).
    void watch(bool on, bool recursive = false);
    bool isWatched() const { return m_watched; }

    /// Free-node parent (null for the root and free nodes).
    ModuleObject* parentMobj() const { return m_parent; }

signals:
    void changed(const QVariant& value, const QVariant& previous, QObject* sender);
    void added(const QString& name, QObject* sender);
    void removed(const QString& name, QObject* sender);
    void reordered(QObject* sender);
    void activated(vexa::ModuleObject* node, int kind, QObject* sender);

private:
    friend class ModuleManager;
    friend class JsonTreeBuilder;
    friend class TreeReader;
    friend class TreeWriter;

    struct NameIndex;
    struct Names; // name hashing and lookups by hashed name

    // Room for this many children right behind the node, in the same allocation (readers know the count).
    struct Room {
        quint32 children;
    };
    static void* operator new(std::size_t size, Room room);
    static void operator delete(void* node, Room room);
    ModuleObject(const QString& name, bool list, Room room);
    /// A free node with room for \a children (as many as fit a pooled slot; more grow outside).
    static ModuleObject* make(const QString& name, bool list, qsizetype children);

    ModuleObject* emptyNode() const;
    static const ModuleObject* s_emptyNode; // the manager's empty node, set while the manager lives
    ModuleObject* childByName(const QString& name) const;
    ModuleObject* childByName(QStringView name) const;
    ModuleObject* resolve(QStringView path) const;
    ModuleObject* createPath(QObject* sender, QStringView path, bool* created);
    void attach(ModuleObject* child, int index);
    ModuleObject* detach(int index);
    void reindexFrom(int index);
    void indexName(ModuleObject* child);
    void unindexName(ModuleObject* child);
    void notifyActivated(ModuleObject* node, int kind, QObject* sender);
    bool adoptFrom(QObject* sender, ModuleObject* source, bool autoInsert, bool autoRemove, bool steal);
    bool adoptScratch(QObject* sender, ModuleObject* scratch, bool autoInsert, bool autoRemove, bool quiet);
    static ModuleObject* cloneTree(const ModuleObject* source);

    // A child and the hash of its name side by side: a lookup compares hashes without touching the children
    // it passes.
    struct Child {
        Child(ModuleObject* n = nullptr)
            : node(n)
            , hash(n ? n->m_nameHash : 0)
            , size(n ? quint32(n->m_name.size()) : 0) {}
        operator ModuleObject*() const { return node; }
        ModuleObject* operator->() const { return node; }
        // The hash and the size together, compared in one go.
        quint64 entry() const { return entryOf(hash, size); }
        static quint64 entryOf(quint32 hash, quint32 size) { return quint64(hash) | quint64(size) << 32; }
        ModuleObject* node;
        quint32 hash;
        quint32 size; // of the child's name
    };

    // The children in order: in the node's own room while they fit, else in an array of their own (pooled
    // while small).
    class Children {
    public:
        Children()
            : m_capacity(0)
            , m_own(0) {}
        Children(const Children&) = delete;
        Children& operator=(const Children&) = delete;
        ~Children() { release(); }

        void useRoom(Child* room, quint32 capacity) {
            m_data = room;
            m_capacity = capacity;
        }
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        Child* begin() { return m_data; }
        Child* end() { return m_data + m_size; }
        const Child* begin() const { return m_data; }
        const Child* end() const { return m_data + m_size; }
        Child& operator[](size_t i) { return m_data[i]; }
        const Child& operator[](size_t i) const { return m_data[i]; }
        Child& back() { return m_data[m_size - 1]; }
        void reserve(size_t count) {
            if (count > m_capacity)
                grow(count);
        }
        void push_back(const Child& child) {
            if (m_size == m_capacity)
                grow(size_t(m_size) + 1);
            m_data[m_size++] = child;
        }
        void insert(size_t at, const Child& child);
        void erase(size_t at);
        /// Moves the child at \a from to \a to, the ones between shifting by one.
        void move(size_t from, size_t to);
        /// Keeps the first \a count.
        void truncate(size_t count) { m_size = quint32(count); }
        /// Drops the null entries, keeping the order of the others.
        void compact();

    private:
        void grow(size_t wanted);
        void release();

        Child* m_data = nullptr;
        quint32 m_size = 0;
        quint32 m_capacity : 31;
        quint32 m_own : 1; // m_data is an array of its own, not the node's room
    };

    // Kept up by edits; a lookup reads m_index_by_name only in wide nodes.
    QVariant m_value;
    ModuleObject* m_parent = nullptr;
    NameIndex* m_index_by_name = nullptr; // built only for wide nodes
    int m_index = 0;                      // position in the parent
    quint32 m_nameHash = 0;               // of m_name
    // What a lookup reads, together at the end of the node: the room for children follows right behind.
    QString m_name;
    quint64 m_head[2] = {}; // the first eight UTF-16 units of m_name, zero after its end
    // Right behind the head: a walk on from here reads the head and the flags from one cache line.
    int m_dotted = 0; // children whose names contain a dot
    bool m_list = false;
    bool m_watched = false;
    Children m_children;
};

} // namespace vexa

namespace vx {
using Node = vexa::ModuleObject;
}
