#include <vexa/core/ModuleObject.h>

#include "internal/Silence.h"
#include "internal/TreeReader.h"
#include "internal/TreeWriter.h"
#include <vexa/core/JsonReader.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace vexa {

// Wide nodes get a hash from names to children; narrow ones are scanned, which is faster below this size.
static constexpr int kNameIndexThreshold = 16;

// Number of watched nodes in the process: edits skip the walk up to the ancestors while it is zero.
static int s_watchedCount = 0;

struct ModuleObject::NameIndex {
    QHash<QString, ModuleObject*> hash;
};

static bool isPositionName(QStringView name) {
    return TreeReader::isPositionName(name);
}

ModuleObject::ModuleObject(const QString& name, bool list)
    : m_name(name)
    , m_list(list) {}

ModuleObject::~ModuleObject() {
    if (m_parent) {
        // Deleted directly by someone: leave the parent consistent.
        ModuleObject* parent = m_parent;
        const QString oldName = name();
        parent->detach(m_index);
        if (!Silence::active())
            emit parent->removed(oldName, nullptr);
    }
    if (m_watched)
        --s_watchedCount;
    for (ModuleObject* child : m_children) {
        child->m_parent = nullptr;
        delete child;
    }
    delete m_index_by_name;
}

// ---- identity -----------------------------------------------------------------------------------

QString ModuleObject::name() const {
    if (m_parent && m_parent->m_list)
        return mIndex(m_index);
    return m_name;
}

QString ModuleObject::fullName(const ModuleObject* base) const {
    QStringList parts;
    for (const ModuleObject* n = this; n && n != base && n->m_parent; n = n->m_parent)
        parts.prepend(n->name());
    return parts.join(QLatin1Char('.'));
}

bool ModuleObject::isEmptyMobj() const {
    return m_empty;
}

void ModuleObject::setList(bool list) {
    if (m_empty || m_list == list)
        return;
    m_list = list;
    delete m_index_by_name;
    m_index_by_name = nullptr;
    m_dotted = 0;
    if (!list) {
        for (ModuleObject* child : m_children) {
            if (child->m_name.contains(QLatin1Char('.')))
                ++m_dotted;
        }
        if (int(m_children.size()) > kNameIndexThreshold) {
            m_index_by_name = new NameIndex;
            for (ModuleObject* child : m_children)
                m_index_by_name->hash.insert(child->m_name, child);
        }
    }
}

QString ModuleObject::generateId(const QString& prefix) const {
    for (int i = 0;; ++i) {
        const QString id = prefix + QString::number(i);
        if (!childByName(id))
            return id;
    }
}

int ModuleObject::indexOfRname(const QString& rname) {
    if (!isPositionName(rname))
        return -1;
    bool ok = false;
    const int i = QStringView(rname).mid(1).toInt(&ok);
    return ok ? i : -1;
}

QString ModuleObject::mName(const QString& a, const QString& b) {
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QLatin1Char('.') + b;
}

// ---- lookups ------------------------------------------------------------------------------------

ModuleObject* ModuleObject::emptyNode() const {
    return m().emptyMobj();
}

ModuleObject* ModuleObject::childByName(QStringView name) const {
    if (!m_list) {
        if (m_index_by_name) {
            if (ModuleObject* n = m_index_by_name->hash.value(name.toString()))
                return n;
        } else {
            for (ModuleObject* child : m_children) {
                if (child->m_name == name)
                    return child;
            }
        }
    }
    if (isPositionName(name)) {
        bool ok = false;
        const int i = name.mid(1).toInt(&ok);
        if (ok && i >= 0 && i < int(m_children.size()))
            return m_children[size_t(i)];
    }
    return nullptr;
}

ModuleObject* ModuleObject::childByName(const QString& name) const {
    return childByName(QStringView(name));
}

ModuleObject* ModuleObject::c(const QString& name, bool recursive) const {
    if (ModuleObject* n = childByName(name))
        return n;
    if (recursive) {
        for (ModuleObject* child : m_children) {
            ModuleObject* n = child->c(name, true);
            if (!n->isEmptyMobj())
                return n;
        }
    }
    return emptyNode();
}

ModuleObject* ModuleObject::c(int index) const {
    if (index < 0 || index >= int(m_children.size()))
        return emptyNode();
    return m_children[size_t(index)];
}

ModuleObject* ModuleObject::resolve(QStringView path) const {
    const ModuleObject* node = this;
    int pos = 0;
    const int len = path.size();
    if (len == 0)
        return const_cast<ModuleObject*>(this);
    while (pos < len) {
        QStringView rest = path.mid(pos);
        ModuleObject* next = nullptr;
        int used = 0;
        if (node->m_dotted > 0) {
            // Some children carry dots in their names: the longest run of segments that names one wins.
            int end = rest.size();
            while (end > 0) {
                QStringView candidate = rest.left(end);
                if ((next = node->childByName(candidate))) {
                    used = end;
                    break;
                }
                end = candidate.lastIndexOf(QLatin1Char('.'));
            }
        } else {
            const int dot = rest.indexOf(QLatin1Char('.'));
            used = dot < 0 ? rest.size() : dot;
            next = node->childByName(rest.left(used));
        }
        if (!next)
            return nullptr;
        node = next;
        pos += used;
        if (pos < len) {
            ++pos; // the dot
            if (pos == len)
                return nullptr; // trailing dot
        }
    }
    return const_cast<ModuleObject*>(node);
}

ModuleObject* ModuleObject::r(const QString& path) const {
    if (m_empty)
        return emptyNode();
    ModuleObject* n = resolve(path);
    return n ? n : emptyNode();
}

ModuleObject* ModuleObject::p(int level) const {
    const ModuleObject* n = this;
    const int steps = level <= 1 ? 1 : level;
    for (int i = 0; i < steps && n; ++i)
        n = n->m_parent;
    return n ? const_cast<ModuleObject*>(n) : emptyNode();
}

ModuleObject* ModuleObject::b(const QString& name) const {
    return m_parent ? m_parent->c(name) : emptyNode();
}

ModuleObject* ModuleObject::first() const {
    return c(0);
}

ModuleObject* ModuleObject::last() const {
    return c(int(m_children.size()) - 1);
}

ModuleObject* ModuleObject::nextBmobj() const {
    return m_parent ? m_parent->c(m_index + 1) : emptyNode();
}

ModuleObject* ModuleObject::prevBmobj() const {
    return m_parent ? m_parent->c(m_index - 1) : emptyNode();
}

// ---- queries ------------------------------------------------------------------------------------

bool ModuleObject::hasCmobj(const QString& name, bool recursive) const {
    if (name.isEmpty())
        return !m_children.empty();
    return !c(name, recursive)->isEmptyMobj();
}

bool ModuleObject::hasRmobj(const QString& path) const {
    return !m_empty && resolve(path) != nullptr;
}

QList<ModuleObject*> ModuleObject::cmobjs(bool recursive) const {
    QList<ModuleObject*> out;
    out.reserve(int(m_children.size()));
    for (ModuleObject* child : m_children) {
        out.append(child);
        if (recursive)
            out.append(child->cmobjs(true));
    }
    return out;
}

QStringList ModuleObject::cmobjNames(bool recursive) const {
    QStringList out;
    out.reserve(int(m_children.size()));
    for (ModuleObject* child : m_children) {
        if (!recursive) {
            out.append(child->name());
            continue;
        }
        out.append(child->fullName(this));
        for (ModuleObject* n : child->cmobjs(true))
            out.append(n->fullName(this));
    }
    return out;
}

int ModuleObject::size() const {
    int total = 1;
    for (ModuleObject* child : m_children)
        total += child->size();
    return total;
}

int ModuleObject::depth() const {
    int d = 0;
    for (const ModuleObject* n = m_parent; n; n = n->m_parent)
        ++d;
    return d;
}

// ---- values -------------------------------------------------------------------------------------

QVariant ModuleObject::get(const QVariant& defaultValue) const {
    return m_value.isValid() ? m_value : defaultValue;
}

QString ModuleObject::getString(const QString& defaultValue) const {
    return m_value.isValid() ? m_value.toString() : defaultValue;
}

int ModuleObject::getInt(int defaultValue) const {
    if (!m_value.isValid())
        return defaultValue;
    bool ok = false;
    const int v = m_value.toInt(&ok);
    if (ok)
        return v;
    // Texts like "12.0" still read as numbers.
    const double d = m_value.toDouble(&ok);
    return ok && d >= INT_MIN && d <= INT_MAX ? int(d) : defaultValue;
}

double ModuleObject::getDouble(double defaultValue) const {
    if (!m_value.isValid())
        return defaultValue;
    bool ok = false;
    const double v = m_value.toDouble(&ok);
    return ok ? v : defaultValue;
}

bool ModuleObject::getBool(bool defaultValue) const {
    return m_value.isValid() ? m_value.toBool() : defaultValue;
}

ModuleObject* ModuleObject::set(QObject* sender, const QVariant& value) {
    if (m_empty)
        return this;
    const QVariant previous = m_value;
    m_value = value;
    if (!Silence::active()) {
        emit changed(m_value, previous, sender);
        notifyActivated(this, Changed, sender);
    }
    return this;
}

ModuleObject* ModuleObject::set(QObject* sender, const QString& path, const QVariant& value, bool create) {
    if (m_empty)
        return this;
    ModuleObject* node = resolve(path);
    if (!node && create)
        node = createPath(sender, path, nullptr);
    if (!node)
        return emptyNode();
    return node->set(sender, value);
}

void ModuleObject::trigger(QObject* sender) {
    if (m_empty || Silence::active())
        return;
    emit changed(m_value, m_value, sender);
    notifyActivated(this, Changed, sender);
}

// ---- structure ----------------------------------------------------------------------------------

void ModuleObject::indexName(ModuleObject* child) {
    if (m_list)
        return;
    if (child->m_name.contains(QLatin1Char('.')))
        ++m_dotted;
    if (m_index_by_name) {
        m_index_by_name->hash.insert(child->m_name, child);
    } else if (int(m_children.size()) > kNameIndexThreshold) {
        m_index_by_name = new NameIndex;
        m_index_by_name->hash.reserve(int(m_children.size()) * 2);
        for (ModuleObject* c : m_children)
            m_index_by_name->hash.insert(c->m_name, c);
    }
}

void ModuleObject::unindexName(ModuleObject* child) {
    if (m_list)
        return;
    if (child->m_name.contains(QLatin1Char('.')))
        --m_dotted;
    if (m_index_by_name)
        m_index_by_name->hash.remove(child->m_name);
}

void ModuleObject::reindexFrom(int index) {
    for (size_t i = size_t(std::max(index, 0)); i < m_children.size(); ++i)
        m_children[i]->m_index = int(i);
}

void ModuleObject::attach(ModuleObject* child, int index) {
    if (index < 0 || index >= int(m_children.size())) {
        child->m_index = int(m_children.size());
        m_children.push_back(child);
    } else {
        m_children.insert(m_children.begin() + index, child);
        reindexFrom(index);
    }
    child->m_parent = this;
    indexName(child);
}

ModuleObject* ModuleObject::detach(int index) {
    ModuleObject* child = m_children[size_t(index)];
    m_children.erase(m_children.begin() + index);
    unindexName(child);
    reindexFrom(index);
    child->m_parent = nullptr;
    return child;
}

void ModuleObject::notifyActivated(ModuleObject* node, int kind, QObject* sender) {
    if (s_watchedCount == 0 || Silence::active())
        return;
    for (ModuleObject* n = this; n; n = n->m_parent) {
        if (n->m_watched)
            emit n->activated(node, kind, sender);
    }
}

ModuleObject* ModuleObject::createPath(QObject* sender, QStringView path, bool* created) {
    if (created)
        *created = false;
    if (path.isEmpty())
        return this;
    // Walk the part that exists, then split the rest at its dots.
    ModuleObject* node = this;
    int pos = 0;
    while (pos < path.size()) {
        QStringView rest = path.mid(pos);
        ModuleObject* next = nullptr;
        int used = 0;
        int end = node->m_dotted > 0 ? rest.size() : rest.indexOf(QLatin1Char('.'));
        if (end < 0)
            end = rest.size();
        while (end > 0) {
            if ((next = node->childByName(rest.left(end)))) {
                used = end;
                break;
            }
            if (node->m_dotted == 0)
                break;
            end = rest.left(end).lastIndexOf(QLatin1Char('.'));
        }
        if (!next)
            break;
        node = next;
        pos += used + 1;
    }
    if (pos >= path.size())
        return node; // it existed already
    const auto parts = path.mid(pos).split(QLatin1Char('.'));
    for (QStringView part : parts) {
        if (part.isEmpty())
            return nullptr;
    }
    for (QStringView part : parts) {
        ModuleObject* child = nullptr;
        if (node->m_list) {
            // A list grows only at its end.
            if (!isPositionName(part) || part.mid(1).toInt() != node->cmobjCount())
                return nullptr;
            child = new ModuleObject();
        } else {
            if (isPositionName(part))
                return nullptr; // "#i" names positions, never a child
            child = new ModuleObject(part.toString());
        }
        node->attach(child, -1);
        if (!Silence::active()) {
            emit node->added(child->name(), sender);
            node->notifyActivated(child, Added, sender);
        }
        if (created)
            *created = true;
        node = child;
    }
    return node;
}

bool ModuleObject::insert(QObject* sender, const QString& path, bool list) {
    if (m_empty || path.isEmpty() || resolve(path))
        return false;
    bool created = false;
    ModuleObject* node = createPath(sender, path, &created);
    if (!node || !created)
        return false;
    if (list)
        node->setList(true);
    return true;
}

bool ModuleObject::insert(QObject* sender, ModuleObject* node, bool replace, int index) {
    if (m_empty || !node || node->m_empty || node->m_parent || node == this)
        return false;
    for (const ModuleObject* a = this; a; a = a->m_parent) {
        if (a == node)
            return false; // would make a cycle
    }
    if (!m_list) {
        if (node->m_name.isEmpty() || isPositionName(node->m_name))
            return false;
        if (ModuleObject* old = childByName(node->m_name)) {
            if (!replace)
                return false;
            const int oldIndex = old->m_index;
            remove(sender, old, true);
            if (index < 0 || index > oldIndex)
                index = index < 0 ? index : index - 1;
        }
    }
    attach(node, index);
    if (!Silence::active()) {
        emit added(node->name(), sender);
        notifyActivated(node, Added, sender);
    }
    return true;
}

ModuleObject* ModuleObject::append(QObject* sender, const QString& name) {
    if (m_empty)
        return this;
    if (!m_list) {
        if (name.isEmpty() || isPositionName(name))
            return emptyNode();
        if (ModuleObject* existing = childByName(name))
            return existing;
    }
    auto* child = new ModuleObject(m_list ? QString() : name);
    attach(child, -1);
    if (!Silence::active()) {
        emit added(child->name(), sender);
        notifyActivated(child, Added, sender);
    }
    return child;
}

ModuleObject* ModuleObject::take(QObject* sender, ModuleObject* child) {
    if (m_empty || !child || child->m_parent != this)
        return nullptr;
    const QString oldName = child->name();
    detach(child->m_index);
    if (!Silence::active()) {
        emit removed(oldName, sender);
        notifyActivated(child, Removed, sender);
    }
    return child;
}

bool ModuleObject::remove(QObject* sender, ModuleObject* child, bool now) {
    ModuleObject* taken = take(sender, child);
    if (!taken)
        return false;
    if (now)
        delete taken;
    else
        taken->deleteLater();
    return true;
}

bool ModuleObject::remove(QObject* sender, const QString& name, bool now) {
    if (m_empty)
        return false;
    return remove(sender, childByName(name), now);
}

bool ModuleObject::clear(QObject* sender, bool children, bool value) {
    if (m_empty)
        return false;
    if (children) {
        while (!m_children.empty())
            remove(sender, m_children.back(), true);
    }
    if (value)
        set(sender, QVariant());
    return true;
}

bool ModuleObject::reorder(QObject* sender, int from, int to) {
    const int count = int(m_children.size());
    if (m_empty || from < 0 || to < 0 || from >= count || to >= count)
        return false;
    if (from != to) {
        ModuleObject* moving = m_children[size_t(from)];
        m_children.erase(m_children.begin() + from);
        m_children.insert(m_children.begin() + to, moving);
        reindexFrom(std::min(from, to));
    }
    if (!Silence::active()) {
        emit reordered(sender);
        notifyActivated(this, Reordered, sender);
    }
    return true;
}

bool ModuleObject::reorder(QObject* sender, const QStringList& names) {
    if (m_empty)
        return false;
    std::vector<ModuleObject*> order;
    order.reserve(m_children.size());
    QSet<const ModuleObject*> placed;
    for (const QString& name : names) {
        ModuleObject* child = childByName(name);
        if (!child || placed.contains(child))
            return false;
        placed.insert(child);
        order.push_back(child);
    }
    for (ModuleObject* child : m_children) {
        if (!placed.contains(child))
            order.push_back(child);
    }
    m_children.swap(order);
    reindexFrom(0);
    if (!Silence::active()) {
        emit reordered(sender);
        notifyActivated(this, Reordered, sender);
    }
    return true;
}

// ---- copying ------------------------------------------------------------------------------------

// Merges \a source into this node. With \a steal (scratch trees of the readers) missing children are moved
// over instead of copied.
bool ModuleObject::adoptFrom(QObject* sender, ModuleObject* source, bool autoInsert, bool autoRemove,
                             bool steal) {
    set(sender, source->m_value);
    if (m_list != source->m_list) {
        // Positions and names do not map onto each other: start over with the source's shape.
        clear(sender, true, false);
        setList(source->m_list);
    }
    const int sourceCount = int(source->m_children.size());
    if (m_list) {
        int i = 0;
        for (; i < sourceCount && i < int(m_children.size()); ++i)
            m_children[size_t(i)]->adoptFrom(sender, source->m_children[size_t(i)], autoInsert, autoRemove,
                                             steal);
        if (autoInsert && i < sourceCount) {
            std::vector<ModuleObject*> rest;
            if (steal) {
                // A scratch tree gives its tail away in one move.
                rest.assign(source->m_children.begin() + i, source->m_children.end());
                source->m_children.resize(size_t(i));
                for (ModuleObject* child : rest)
                    child->m_parent = nullptr;
            } else {
                for (auto it = source->m_children.begin() + i; it != source->m_children.end(); ++it)
                    rest.push_back(cloneTree(*it));
            }
            for (ModuleObject* node : rest)
                insert(sender, node, false, -1);
        }
        if (autoRemove) {
            while (int(m_children.size()) > sourceCount)
                remove(sender, m_children.back(), true);
        }
        return true;
    }
    QStringList sourceNames;
    sourceNames.reserve(sourceCount);
    for (const ModuleObject* child : source->m_children) {
        if (!isPositionName(child->m_name) && !child->m_name.isEmpty())
            sourceNames.append(child->m_name);
    }
    bool stole = false;
    int refused = 0; // children this node cannot take (a name only a list can have)
    for (size_t i = 0; i < source->m_children.size(); ++i) {
        ModuleObject* child = source->m_children[i];
        if (ModuleObject* mine = childByName(child->m_name)) {
            mine->adoptFrom(sender, child, autoInsert, autoRemove, steal);
        } else if (autoInsert) {
            ModuleObject* node = child;
            if (steal) {
                // Taken out of the scratch tree; its list is compacted once afterwards.
                source->m_children[i] = nullptr;
                child->m_parent = nullptr;
                stole = true;
            } else {
                node = cloneTree(child);
            }
            if (!insert(sender, node, false, -1)) {
                delete node;
                ++refused;
            }
        }
    }
    if (stole) {
        source->m_children.erase(std::remove(source->m_children.begin(), source->m_children.end(), nullptr),
                                 source->m_children.end());
        delete source->m_index_by_name;
        source->m_index_by_name = nullptr;
        source->reindexFrom(0);
    }
    if (!autoRemove)
        return true;
    if (!(autoInsert && refused == 0 && int(m_children.size()) == sourceCount)) {
        const QSet<QString> known(sourceNames.begin(), sourceNames.end());
        for (size_t i = m_children.size(); i-- > 0;) {
            ModuleObject* mine = m_children[i];
            if (!known.contains(mine->m_name))
                remove(sender, mine, true);
        }
    }
    // An exact copy also takes the source's order.
    const int wanted = sourceNames.size();
    bool same = int(m_children.size()) == wanted;
    for (int i = 0; same && i < wanted; ++i)
        same = m_children[size_t(i)]->m_name == sourceNames.at(i);
    if (!same && int(m_children.size()) == wanted)
        reorder(sender, sourceNames);
    return true;
}

ModuleObject* ModuleObject::cloneTree(const ModuleObject* source) {
    auto* node = new ModuleObject(source->m_name, source->m_list);
    node->m_value = source->m_value;
    node->m_children.reserve(source->m_children.size());
    for (const ModuleObject* child : source->m_children)
        node->attach(cloneTree(child), -1);
    return node;
}

bool ModuleObject::copyFrom(QObject* sender, const ModuleObject* source, bool autoInsert, bool autoRemove) {
    if (m_empty || !source || source->m_empty)
        return false;
    if (source == this)
        return true;
    // Copying between a node and its own ancestor or descendant reads what it writes: copy a snapshot.
    bool overlap = false;
    for (const ModuleObject* a = this; a && !overlap; a = a->m_parent)
        overlap = a == source;
    for (const ModuleObject* a = source; a && !overlap; a = a->m_parent)
        overlap = a == this;
    if (overlap) {
        QScopedPointer<ModuleObject> snapshot(cloneTree(source));
        return adoptFrom(sender, snapshot.data(), autoInsert, autoRemove, true);
    }
    return adoptFrom(sender, const_cast<ModuleObject*>(source), autoInsert, autoRemove, false);
}

// ---- forms --------------------------------------------------------------------------------------

QJsonValue ModuleObject::exportToJson(bool typedText) const {
    return TreeWriter::toJson(this, typedText);
}

QByteArray ModuleObject::exportToBin(bool compress) const {
    return TreeWriter::toBin(this, compress);
}

QString ModuleObject::exportToXmlStr(int indent, bool declaration) const {
    return TreeWriter::toXml(this, indent, declaration);
}

// Moves a reader's scratch tree in; a null scratch is a failed read, which changes nothing.
bool ModuleObject::adoptScratch(QObject* sender, ModuleObject* scratch, bool autoInsert, bool autoRemove,
                                bool quiet) {
    std::unique_ptr<ModuleObject> owner(scratch);
    if (m_empty || !scratch)
        return false;
    if (quiet) {
        Silence silence;
        return adoptFrom(sender, scratch, autoInsert, autoRemove, true);
    }
    return adoptFrom(sender, scratch, autoInsert, autoRemove, true);
}

bool ModuleObject::importFromJson(QObject* sender, const QJsonValue& value, bool autoInsert, bool autoRemove,
                                  bool quiet) {
    return adoptScratch(sender, m_empty ? nullptr : TreeReader::fromJson(value), autoInsert, autoRemove,
                        quiet);
}

bool ModuleObject::importFromJsonText(QObject* sender, const QByteArray& text, bool autoInsert,
                                      bool autoRemove, bool quiet) {
    if (m_empty)
        return false;
    QString error;
    ModuleObject* scratch = JsonReader::toTree(text, &error);
    if (!scratch)
        logE() << "<core> cannot read JSON tree: " << error;
    return adoptScratch(sender, scratch, autoInsert, autoRemove, quiet);
}

bool ModuleObject::importFromBin(QObject* sender, const QByteArray& bytes, bool autoInsert, bool autoRemove,
                                 bool quiet) {
    return adoptScratch(sender, m_empty ? nullptr : TreeReader::fromBin(bytes), autoInsert, autoRemove,
                        quiet);
}

bool ModuleObject::importFromXmlStr(QObject* sender, const QString& text, bool autoInsert, bool autoRemove,
                                    bool quiet) {
    return adoptScratch(sender, m_empty ? nullptr : TreeReader::fromXml(text), autoInsert, autoRemove, quiet);
}

bool ModuleObject::importFromVariant(QObject* sender, const QVariant& value, bool autoInsert, bool autoRemove,
                                     bool quiet) {
    return adoptScratch(sender, m_empty ? nullptr : TreeReader::fromVariant(value), autoInsert, autoRemove,
                        quiet);
}

// ---- signal control -----------------------------------------------------------------------------

void ModuleObject::quiet(bool on, bool recursive) {
    blockSignals(on);
    if (recursive) {
        for (ModuleObject* child : m_children)
            child->quiet(on, true);
    }
}

void ModuleObject::watch(bool on, bool recursive) {
    if (m_empty)
        return;
    if (m_watched != on) {
        m_watched = on;
        s_watchedCount += on ? 1 : -1;
    }
    if (recursive) {
        for (ModuleObject* child : m_children)
            child->watch(on, true);
    }
}

} // namespace vexa
