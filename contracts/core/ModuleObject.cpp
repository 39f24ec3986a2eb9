#include <vexa/core/ModuleObject.h>

#include "internal/NodeArena.h"
#include "internal/NodePrivate.h"
#include "internal/Silence.h"
#include "internal/TreeReader.h"
#include "internal/TreeWriter.h"
#include <vexa/core/JsonReader.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>

#include <QSet>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vexa {

// Wide nodes get a table from names to children; narrow ones are scanned, which is faster below this size.
static constexpr int kNameIndexThreshold = 16;

// Number of watched nodes in the process: edits skip the walk up to the ancestors while it is zero.
static int s_watchedCount = 0;
const ModuleObject* ModuleObject::s_emptyNode = nullptr;

static bool isPositionName(QStringView name) {
    return TreeReader::isPositionName(name);
}

// Masks of a head of 0 to 8 units.
static constexpr quint64 kHeadMasks[9][2] = {
    {0, 0},         {0xffffULL, 0},     {0xffffffffULL, 0},     {0xffffffffffffULL, 0},
    {~0ULL, 0},     {~0ULL, 0xffffULL}, {~0ULL, 0xffffffffULL}, {~0ULL, 0xffffffffffffULL},
    {~0ULL, ~0ULL},
};

// Name hashing and lookups by hashed name. A path segment is hashed once, in place, and compared with the
// hashes kept beside the child pointers: a lookup allocates nothing and touches only the child it finds.
//
// Names are read as words of four UTF-16 units (little-endian), zero after the name's end. The first two
// words are a name's head, which a node keeps: most names end within them, and a lookup compares them
// without reading the name's own string data, which lies elsewhere in memory.
struct ModuleObject::Names {
    static quint64 load(const ushort* at) {
        quint64 word;
        std::memcpy(&word, at, 8);
        return word;
    }
    // The first \a units (below four) of a word.
    static quint64 low(quint64 word, qsizetype units) { return word & kHeadMasks[units][0]; }
    // The \a count (below four) units at \a at, gathered in registers: for texts shorter than a word.
    static quint64 gather(const ushort* at, qsizetype count) {
        quint64 word = 0;
        for (qsizetype i = count; i-- > 0;)
            word = word << 16 | at[i];
        return word;
    }
    // The word of the \a count (at most four) units before \a end, read without reading before \a begin:
    // a word that ends at the end, shifted down.
    static quint64 last(const ushort* begin, const ushort* end, qsizetype count) {
        if (count == 0)
            return 0;
        if (end - begin >= 4)
            return load(end - 4) >> (16 * (4 - count));
        return gather(end - count, count);
    }
    // The high bit of each unit of \a word that is a dot; the lowest one set is exact.
    static quint64 dots(quint64 word) {
        const quint64 x = word ^ 0x002e002e002e002eULL; // a dot becomes a zero unit
        return (x - 0x0001000100010001ULL) & ~x & 0x8000800080008000ULL;
    }

    // A name's hash: its head's two words multiplied apart (so that a lookup waits for one multiplication,
    // not a chain of them), the words after the head mixed in one by one, and the size. It only has to
    // agree between stored names and path segments, and tell names apart in a 32-bit compare; the tables
    // of wide nodes spread it further themselves.
    static quint64 start(quint64 w0, quint64 w1) {
        return w0 * 0x9e3779b97f4a7c15ULL + w1 * 0xff51afd7ed558ccdULL;
    }
    static quint64 mix(quint64 h, quint64 word) { return (h ^ word) * 0xff51afd7ed558ccdULL; }
    // Names of up to two units ("x", "j1", "rz": most leaves of a pose) are their own hash, \a head's first
    // word: with the size beside it, an equal child entry is the same name, and a lookup takes the child
    // without reading it.
    static constexpr qsizetype kOwnHash = 2;
    static quint32 finish(quint64 h, qsizetype size, quint64 head) {
        if (size <= kOwnHash)
            return quint32(head);
        return quint32((h + quint64(size) * 0xc4ceb9fe1a85ec53ULL) >> 32);
    }

    struct Head {
        quint64 word[2] = {};
    };
    static Head head(const QChar* text, qsizetype size) {
        const ushort* at = reinterpret_cast<const ushort*>(text);
        Head h;
        if (size >= 8) {
            std::memcpy(h.word, at, 16);
        } else if (size >= 4) {
            h.word[0] = load(at);
            h.word[1] = gather(at + 4, size - 4);
        } else {
            h.word[0] = gather(at, size);
        }
        return h;
    }
    static quint32 hash(const QChar* text, qsizetype size) {
        const Head first = head(text, size);
        quint64 h = start(first.word[0], first.word[1]);
        const ushort* at = reinterpret_cast<const ushort*>(text) + 8;
        const ushort* const end = reinterpret_cast<const ushort*>(text) + size;
        for (; end - at >= 4; at += 4)
            h = mix(h, load(at));
        if (at < end)
            h = mix(h, gather(at, end - at));
        return finish(h, size, first.word[0]);
    }
    static quint32 hash(QStringView name) { return hash(name.data(), name.size()); }

    // A name to look up, with what the child entries and nodes are compared against.
    struct Key {
        const QChar* text = nullptr;
        qsizetype size = 0;
        quint32 hash = 0;
        Head head;
        // The hash and the size as a child entry keeps them, side by side.
        quint64 entry() const { return Child::entryOf(hash, quint32(size)); }
    };
    static Key key(QStringView name, quint32 h) {
        Key k;
        k.text = name.data();
        k.size = name.size();
        k.hash = h;
        k.head = head(name.data(), name.size());
        return k;
    }
    // The head of the path segment at \a at: its first eight units, the segment ending at the next dot or
    // \a stop, masked to the segment in \a w0 and \a w1. Read at once, never outside the path [\a begin,
    // \a stop). Returns the segment's size, 8 when it is longer.
    static Q_ALWAYS_INLINE qsizetype window(const ushort* at, const ushort* begin, const ushort* stop,
                                            quint64* w0, quint64* w1) {
        const qsizetype left = stop - at;
        qsizetype dot;
        if (left >= 8) {
            *w0 = load(at);
            *w1 = load(at + 4);
            dot = firstDot(at, 0);
        } else if (left > 0 && stop - begin >= 8) {
            // The rest of the path, from words that end at its end.
            const quint64 tail = load(stop - 4);
            if (left > 4) {
                *w0 = load(at);
                *w1 = tail >> (16 * (8 - left));
            } else {
                *w0 = tail >> (16 * (4 - left));
                *w1 = 0;
            }
            dot = firstDot(stop - 8, unsigned(8 - left));
        } else {
            *w0 = gather(at, std::min<qsizetype>(left, 4));
            *w1 = left > 4 ? gather(at + 4, left - 4) : 0;
            dot = firstDot(*w0, *w1);
        }
        const qsizetype size = std::min(dot, left);
        *w0 &= kHeadMasks[size][0];
        *w1 &= kHeadMasks[size][1];
        return size;
    }
    // The path segment at \a text, up to the next dot or \a end, as a key: found, headed and hashed from
    // one read of its first eight units. Returns the segment's end.
    static Q_ALWAYS_INLINE const QChar* segment(const QChar* text, const QChar* begin, const QChar* end,
                                                Key* key) {
        const ushort* const at = reinterpret_cast<const ushort*>(text);
        const ushort* const stop = reinterpret_cast<const ushort*>(end);
        quint64 w0;
        quint64 w1;
        qsizetype size = window(at, reinterpret_cast<const ushort*>(begin), stop, &w0, &w1);
        quint64 h = start(w0, w1);
        if (size == 8 && stop - at > 8)
            size = longSegment(at, stop, &h);
        key->text = text;
        key->size = size;
        key->hash = finish(h, size, w0);
        key->head.word[0] = w0;
        key->head.word[1] = w1;
        return text + size;
    }
    // The list position "#N" at \a text, up to the next dot or \a end, in \a n (-1 when it is none).
    // Returns the segment's end, or where it stopped being one.
    static Q_ALWAYS_INLINE const QChar* positionSegment(const QChar* text, const QChar* begin,
                                                        const QChar* end, int* n) {
        const ushort* const at = reinterpret_cast<const ushort*>(text);
        quint64 w0;
        quint64 w1;
        const qsizetype size = window(at, reinterpret_cast<const ushort*>(begin),
                                      reinterpret_cast<const ushort*>(end), &w0, &w1);
        if (size == 8 && end - text > 8)
            return index(text, end, n); // eight digits and more: read with a range check
        *n = -1;
        if (size < 2 || at[0] != '#')
            return text;
        // At most seven digits: no overflow.
        unsigned value = 0;
        bool digits = true;
        for (qsizetype i = 1; i < size; ++i) {
            const unsigned digit = unsigned(at[i]) - '0';
            digits &= digit <= 9;
            value = value * 10 + digit;
        }
        if (!digits)
            return text;
        *n = int(value);
        return text + size;
    }
    // Where the first dot is among the eight units at \a at after the first \a skip, counted from there;
    // 8 - \a skip when there is none.
    static qsizetype firstDot(const ushort* at, unsigned skip) {
#ifdef __SSE2__
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const unsigned bits =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_set1_epi16('.')))) >> (2 * skip);
        return bits ? __builtin_ctz(bits) / 2 : 8 - qsizetype(skip);
#else
        for (unsigned i = skip; i < 8; ++i) {
            if (at[i] == '.')
                return qsizetype(i - skip);
        }
        return 8 - qsizetype(skip);
#endif
    }
    // The same in two words; units past the text's end are zero, which is no dot.
    static qsizetype firstDot(quint64 w0, quint64 w1) {
        if (const quint64 d = dots(w0))
            return qsizetype(__builtin_ctzll(d) / 16);
        if (const quint64 d = dots(w1))
            return 4 + qsizetype(__builtin_ctzll(d) / 16);
        return 8;
    }
    // The rest of a segment longer than its head, from its ninth unit: mixed into \a h. Returns its size.
    static qsizetype longSegment(const ushort* at, const ushort* stop, quint64* h) {
        const ushort* p = at + 8;
        for (;;) {
            const qsizetype left = stop - p;
            if (left == 0)
                return p - at;
            const quint64 word = left >= 4 ? load(p) : last(at, stop, left);
            if (const quint64 d = dots(word)) {
                const qsizetype units = qsizetype(__builtin_ctzll(d) / 16);
                if (units > 0)
                    *h = mix(*h, low(word, units));
                return p + units - at;
            }
            *h = mix(*h, word);
            if (left <= 4)
                return stop - at;
            p += 4;
        }
    }

    // Whether \a node is named \a key; the hashes and sizes are known to agree, which is enough for a
    // name that is its own hash.
    static bool same(const ModuleObject* node, const Key& key) {
        if (key.size <= kOwnHash)
            return true;
        if (node->m_head[0] != key.head.word[0] || node->m_head[1] != key.head.word[1])
            return false;
        if (key.size <= 8)
            return true;
        // Names are short: a plain loop beats a call to memcmp.
        const QChar* a = node->m_name.constData();
        const QChar* b = key.text;
        for (qsizetype i = 8; i < key.size; ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    // N of a position name "#N" read in place, else -1 (also when N is out of the int range).
    static int position(QStringView name) {
        const QChar* end = name.data() + name.size();
        int n = -1;
        return index(name.data(), end, &n) == end ? n : -1;
    }
    // Reads "#N" at \a text up to the next dot or \a end into \a n, -1 when it is not one (also when N
    // leaves the int range). Returns where the digits stopped: the segment's end when it is one.
    static const QChar* index(const QChar* text, const QChar* end, int* n) {
        *n = -1;
        if (text == end || *text != QLatin1Char('#'))
            return text;
        const QChar* const digits = text + 1;
        const QChar* at = digits;
        qint64 value = 0;
        for (; at != end; ++at) {
            const unsigned digit = unsigned(at->unicode()) - '0';
            if (digit > 9)
                break;
            value = value * 10 + digit;
            if (value > INT_MAX)
                return at;
        }
        if (at != digits)
            *n = int(value);
        return at;
    }

    // An element reached by position is read from its flags on, and its children sit right behind it: asks
    // for both lines at once instead of one after the other.
    static void fetch(const ModuleObject* node) {
        const char* hot = reinterpret_cast<const char*>(&node->m_dotted);
        __builtin_prefetch(hot);
        __builtin_prefetch(hot + 64);
    }

    static ModuleObject* at(const ModuleObject* node, int i) {
        return i >= 0 && i < int(node->m_children.size()) ? node->m_children[size_t(i)].node : nullptr;
    }
    // The child named \a key, else the one at position "#i"; null when there is none.
    static Q_ALWAYS_INLINE ModuleObject* find(const ModuleObject* node, const Key& key);
    static ModuleObject* named(const ModuleObject* node, QStringView name, quint32 h);
    // As named(), hashing only when the node has names to compare: elements of a list are reached by
    // position.
    static ModuleObject* child(const ModuleObject* node, QStringView name) {
        return node->m_list ? at(node, position(name)) : named(node, name, hash(name));
    }
    // The first match of \a name in the subtree below \a node, depth first.
    static ModuleObject* deep(const ModuleObject* node, QStringView name, quint32 h) {
        if (ModuleObject* n = node->m_list ? at(node, position(name)) : named(node, name, h))
            return n;
        for (const ModuleObject* c : node->m_children) {
            if (ModuleObject* n = deep(c, name, h))
                return n;
        }
        return nullptr;
    }
    // The child that the longest run of whole segments at the start of \a rest names; \a used is its length.
    static ModuleObject* longest(const ModuleObject* node, QStringView rest, qsizetype* used) {
        qsizetype end = rest.size();
        while (end > 0) {
            const QStringView candidate = rest.left(end);
            if (ModuleObject* n = child(node, candidate)) {
                *used = end;
                return n;
            }
            end = candidate.lastIndexOf(QLatin1Char('.'));
        }
        return nullptr;
    }
};

// Open addressing with linear probing over (child, hash) slots, at most half full.
struct ModuleObject::NameIndex {
    std::vector<Child> table; // a null node is a free slot
    size_t used = 0;

    // A name's hash spread over all bits of the slot number: the hash itself keeps the last units of a
    // name in its high bits only.
    static size_t slot(quint32 hash) { return size_t((quint64(hash) * 0x9e3779b97f4a7c15ULL) >> 32); }

    explicit NameIndex(const Children& children) {
        size_t size = 32;
        while (size < children.size() * 2)
            size *= 2;
        table.resize(size);
        for (const Child& c : children)
            place(c);
    }

    void place(const Child& c) {
        const size_t mask = table.size() - 1;
        size_t i = slot(c.hash) & mask;
        while (table[i].node)
            i = (i + 1) & mask;
        table[i] = c;
        ++used;
    }

    void insert(const Child& c) {
        if ((used + 1) * 2 > table.size()) {
            std::vector<Child> old(table.size() * 2);
            old.swap(table);
            used = 0;
            for (const Child& s : old) {
                if (s.node)
                    place(s);
            }
        }
        place(c);
    }

    void remove(const ModuleObject* c) {
        const size_t mask = table.size() - 1;
        size_t i = slot(c->m_nameHash) & mask;
        while (table[i].node != c) {
            if (!table[i].node)
                return;
            i = (i + 1) & mask;
        }
        // Shift the rest of the run back so that no probe stops early at the hole.
        size_t hole = i;
        for (size_t j = (i + 1) & mask; table[j].node; j = (j + 1) & mask) {
            const size_t home = slot(table[j].hash) & mask;
            const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (!stays) {
                table[hole] = table[j];
                hole = j;
            }
        }
        table[hole] = Child();
        --used;
    }

    // Names repeat only after setList(false) on elements that had names of their own; the first child wins
    // then, as in a scan.
    ModuleObject* find(const Names::Key& key) const {
        const size_t mask = table.size() - 1;
        const quint64 entry = key.entry();
        ModuleObject* found = nullptr;
        for (size_t i = slot(key.hash) & mask; table[i].node; i = (i + 1) & mask) {
            const Child& s = table[i];
            if (s.entry() == entry && Names::same(s.node, key) &&
                (!found || s.node->m_index < found->m_index))
                found = s.node;
        }
        return found;
    }
};

ModuleObject* ModuleObject::Names::find(const ModuleObject* node, const Key& key) {
    // A narrow node is scanned even when it was wide once and kept its table.
    if (int(node->m_children.size()) > kNameIndexThreshold && node->m_index_by_name) {
        if (ModuleObject* n = node->m_index_by_name->find(key))
            return n;
    } else {
        const quint64 entry = key.entry();
        for (const Child& c : node->m_children) {
            if (c.entry() != entry)
                continue;
            if (same(c.node, key))
                return c.node;
        }
    }
    return at(node, position(QStringView(key.text, key.size)));
}

ModuleObject* ModuleObject::Names::named(const ModuleObject* node, QStringView name, quint32 h) {
    return find(node, key(name, h));
}

ModuleObject::ModuleObject(const QString& name, bool list)
    : QObject(makeNodePrivate(), nullptr)
    , m_nameHash(Names::hash(name))
    , m_name(name)
    , m_list(list) {
    const Names::Head head = Names::head(name.constData(), name.size());
    m_head[0] = head.word[0];
    m_head[1] = head.word[1];
}

ModuleObject::ModuleObject(const QString& name, bool list, Room room)
    : ModuleObject(name, list) {
    m_children.useRoom(reinterpret_cast<Child*>(this + 1), room.children);
}

void* ModuleObject::operator new(std::size_t size) {
    return NodeArena::allocate(size);
}

void ModuleObject::operator delete(void* node) {
    NodeArena::release(node);
}

void* ModuleObject::operator new(std::size_t size, Room room) {
    return NodeArena::allocate(size + room.children * sizeof(Child));
}

void ModuleObject::operator delete(void* node, Room) {
    NodeArena::release(node);
}

ModuleObject* ModuleObject::make(const QString& name, bool list, qsizetype children) {
    static_assert(sizeof(ModuleObject) % alignof(Child) == 0, "the room right behind a node is aligned");
    constexpr qsizetype fit = qsizetype((NodeArena::maxBytes() - sizeof(ModuleObject)) / sizeof(Child));
    const Room room{quint32(std::clamp<qsizetype>(children, 0, fit))};
    if (room.children == 0)
        return new ModuleObject(name, list);
    return new (room) ModuleObject(name, list, room);
}

// ---- children -----------------------------------------------------------------------------------

void ModuleObject::Children::grow(size_t wanted) {
    const size_t capacity = std::max({wanted, size_t(m_capacity) * 2, size_t(4)});
    const size_t bytes = capacity * sizeof(Child);
    void* data = bytes <= NodeArena::maxBytes() ? NodeArena::allocate(bytes) : std::malloc(bytes);
    if (!data)
        throw std::bad_alloc();
    if (m_size > 0)
        std::memcpy(data, m_data, m_size * sizeof(Child));
    release();
    m_data = static_cast<Child*>(data);
    m_capacity = quint32(capacity);
    m_own = 1;
}

void ModuleObject::Children::release() {
    if (!m_own)
        return;
    if (size_t(m_capacity) * sizeof(Child) <= NodeArena::maxBytes())
        NodeArena::release(m_data);
    else
        std::free(m_data);
    m_own = 0;
}

void ModuleObject::Children::insert(size_t at, const Child& child) {
    if (m_size == m_capacity)
        grow(size_t(m_size) + 1);
    std::memmove(m_data + at + 1, m_data + at, (m_size - at) * sizeof(Child));
    m_data[at] = child;
    ++m_size;
}

void ModuleObject::Children::erase(size_t at) {
    std::memmove(m_data + at, m_data + at + 1, (m_size - at - 1) * sizeof(Child));
    --m_size;
}

void ModuleObject::Children::move(size_t from, size_t to) {
    const Child moving = m_data[from];
    if (from < to)
        std::memmove(m_data + from, m_data + from + 1, (to - from) * sizeof(Child));
    else
        std::memmove(m_data + to + 1, m_data + to, (from - to) * sizeof(Child));
    m_data[to] = moving;
}

void ModuleObject::Children::compact() {
    quint32 kept = 0;
    for (quint32 i = 0; i < m_size; ++i) {
        if (m_data[i].node)
            m_data[kept++] = m_data[i];
    }
    m_size = kept;
}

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

void ModuleObject::setList(bool list) {
    if (isEmptyMobj() || m_list == list)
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
        if (int(m_children.size()) > kNameIndexThreshold)
            m_index_by_name = new NameIndex(m_children);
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
    return Names::position(rname);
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
    return Names::child(this, name);
}

ModuleObject* ModuleObject::childByName(const QString& name) const {
    return childByName(QStringView(name));
}

ModuleObject* ModuleObject::c(const QString& name, bool recursive) const {
    ModuleObject* n = recursive ? Names::deep(this, name, Names::hash(name)) : Names::child(this, name);
    return n ? n : emptyNode();
}

ModuleObject* ModuleObject::c(int index) const {
    if (index < 0 || index >= int(m_children.size()))
        return emptyNode();
    return m_children[size_t(index)];
}

ModuleObject* ModuleObject::resolve(QStringView path) const {
    const ModuleObject* node = this;
    const QChar* const begin = path.data();
    const QChar* const end = begin + path.size();
    const QChar* at = begin;
    if (at == end)
        return const_cast<ModuleObject*>(this);
    for (;;) {
        ModuleObject* next = nullptr;
        const QChar* stop = at;
        if (node->m_list) {
            // Elements are reached by position only.
            int i = -1;
            stop = Names::positionSegment(at, begin, end, &i);
            if (stop != end && *stop != QLatin1Char('.'))
                return nullptr;
            next = Names::at(node, i);
            if (next)
                Names::fetch(next);
        } else if (node->m_dotted > 0) {
            // Some children carry dots in their names: the longest run of segments that names one wins.
            qsizetype used = 0;
            next = Names::longest(node, QStringView(at, end), &used);
            stop = at + used;
        } else {
            Names::Key key;
            stop = Names::segment(at, begin, end, &key);
            next = Names::find(node, key);
        }
        if (!next)
            return nullptr;
        node = next;
        if (stop == end)
            return next;
        at = stop + 1; // the dot
        if (at == end)
            return nullptr; // trailing dot
    }
}

ModuleObject* ModuleObject::r(const QString& path) const {
    if (isEmptyMobj())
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
    return (recursive ? Names::deep(this, name, Names::hash(name)) : Names::child(this, name)) != nullptr;
}

bool ModuleObject::hasRmobj(const QString& path) const {
    return !isEmptyMobj() && resolve(path) != nullptr;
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
    if (isEmptyMobj())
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
    if (isEmptyMobj())
        return this;
    ModuleObject* node = resolve(path);
    if (!node && create)
        node = createPath(sender, path, nullptr);
    if (!node)
        return emptyNode();
    return node->set(sender, value);
}

void ModuleObject::trigger(QObject* sender) {
    if (isEmptyMobj() || Silence::active())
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
    if (m_index_by_name)
        m_index_by_name->insert(child);
    else if (int(m_children.size()) > kNameIndexThreshold)
        m_index_by_name = new NameIndex(m_children);
}

void ModuleObject::unindexName(ModuleObject* child) {
    if (m_list)
        return;
    if (child->m_name.contains(QLatin1Char('.')))
        --m_dotted;
    if (m_index_by_name)
        m_index_by_name->remove(child);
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
        m_children.insert(size_t(index), child);
        reindexFrom(index);
    }
    child->m_parent = this;
    indexName(child);
}

ModuleObject* ModuleObject::detach(int index) {
    ModuleObject* child = m_children[size_t(index)];
    m_children.erase(size_t(index));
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
    qsizetype pos = 0;
    while (pos < path.size()) {
        const QStringView rest = path.mid(pos);
        ModuleObject* next = nullptr;
        qsizetype used = 0;
        if (node->m_dotted > 0) {
            next = Names::longest(node, rest, &used);
        } else {
            used = rest.indexOf(QLatin1Char('.'));
            if (used < 0)
                used = rest.size();
            if (used > 0)
                next = Names::child(node, rest.left(used));
        }
        if (!next)
            break;
        node = next;
        pos += used + 1;
    }
    if (pos >= path.size())
        return node; // it existed already
    const QStringView missing = path.mid(pos);
    if (missing.startsWith(QLatin1Char('.')) || missing.endsWith(QLatin1Char('.')) ||
        missing.contains(QLatin1String("..")))
        return nullptr; // an empty name
    for (qsizetype at = 0; at < missing.size();) {
        qsizetype dot = missing.indexOf(QLatin1Char('.'), at);
        if (dot < 0)
            dot = missing.size();
        const QStringView part = missing.mid(at, dot - at);
        at = dot + 1;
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
    if (isEmptyMobj() || path.isEmpty() || resolve(path))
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
    if (isEmptyMobj() || !node || node->isEmptyMobj() || node->m_parent || node == this)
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
    if (isEmptyMobj())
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
    if (isEmptyMobj() || !child || child->m_parent != this)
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
    if (isEmptyMobj())
        return false;
    return remove(sender, childByName(name), now);
}

bool ModuleObject::clear(QObject* sender, bool children, bool value) {
    if (isEmptyMobj())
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
    if (isEmptyMobj() || from < 0 || to < 0 || from >= count || to >= count)
        return false;
    if (from != to) {
        m_children.move(size_t(from), size_t(to));
        reindexFrom(std::min(from, to));
    }
    if (!Silence::active()) {
        emit reordered(sender);
        notifyActivated(this, Reordered, sender);
    }
    return true;
}

bool ModuleObject::reorder(QObject* sender, const QStringList& names) {
    if (isEmptyMobj())
        return false;
    std::vector<Child> order;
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
    std::copy(order.begin(), order.end(), m_children.begin());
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
                source->m_children.truncate(size_t(i));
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
        if (ModuleObject* mine = Names::named(this, child->m_name, child->m_nameHash)) {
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
        source->m_children.compact();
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
    ModuleObject* node = make(source->m_name, source->m_list, qsizetype(source->m_children.size()));
    node->m_value = source->m_value;
    node->m_children.reserve(source->m_children.size());
    for (const ModuleObject* child : source->m_children)
        node->attach(cloneTree(child), -1);
    return node;
}

bool ModuleObject::copyFrom(QObject* sender, const ModuleObject* source, bool autoInsert, bool autoRemove) {
    if (isEmptyMobj() || !source || source->isEmptyMobj())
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

QByteArray ModuleObject::exportToJsonText(bool typedText, bool indented) const {
    return TreeWriter::toJsonText(this, typedText, indented);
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
    if (isEmptyMobj() || !scratch)
        return false;
    if (quiet) {
        Silence silence;
        return adoptFrom(sender, scratch, autoInsert, autoRemove, true);
    }
    return adoptFrom(sender, scratch, autoInsert, autoRemove, true);
}

bool ModuleObject::importFromJson(QObject* sender, const QJsonValue& value, bool autoInsert, bool autoRemove,
                                  bool quiet) {
    return adoptScratch(sender, isEmptyMobj() ? nullptr : TreeReader::fromJson(value), autoInsert, autoRemove,
                        quiet);
}

bool ModuleObject::importFromJsonText(QObject* sender, const QByteArray& text, bool autoInsert,
                                      bool autoRemove, bool quiet) {
    if (isEmptyMobj())
        return false;
    QString error;
    ModuleObject* scratch = JsonReader::toTree(text, &error);
    if (!scratch)
        logE() << "<core> cannot read JSON tree: " << error;
    return adoptScratch(sender, scratch, autoInsert, autoRemove, quiet);
}

bool ModuleObject::importFromBin(QObject* sender, const QByteArray& bytes, bool autoInsert, bool autoRemove,
                                 bool quiet) {
    return adoptScratch(sender, isEmptyMobj() ? nullptr : TreeReader::fromBin(bytes), autoInsert, autoRemove,
                        quiet);
}

bool ModuleObject::importFromXmlStr(QObject* sender, const QString& text, bool autoInsert, bool autoRemove,
                                    bool quiet) {
    return adoptScratch(sender, isEmptyMobj() ? nullptr : TreeReader::fromXml(text), autoInsert, autoRemove,
                        quiet);
}

bool ModuleObject::importFromVariant(QObject* sender, const QVariant& value, bool autoInsert, bool autoRemove,
                                     bool quiet) {
    return adoptScratch(sender, isEmptyMobj() ? nullptr : TreeReader::fromVariant(value), autoInsert,
                        autoRemove, quiet);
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
    if (isEmptyMobj())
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
