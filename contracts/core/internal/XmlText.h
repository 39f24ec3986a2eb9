#pragma once

#include "../ModuleManager.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstring>

#include <vector>

namespace vexa {

class ModuleObject;

/*!
 * The XML tree form of a file, written as UTF-8 straight from the tree to a device: byte for byte what the
 * tree's own XML export (exportToXmlStr() with a declaration, in UTF-8) gives for the same tree, without the
 * detour through a QString and Qt's stream writer, and through a buffer of fixed size instead of the whole
 * text in memory.
 *
 * A document's root is a node or a root made of parts, each part a node of the open tree under a name of its
 * own: a file can then be written from the nodes that hold its content, without copying them into a tree of
 * the file's shape first. Skip paths leave out run-time children that mean nothing in a file.
 */
class XmlText {
public:
    enum Result {
        Written,
        /// Too deep to indent: the caller starts again on a fresh device, compact.
        TooDeep,
        /// The device refused the text.
        Failed
    };

    /// \a indent spaces per level (< 0: compact). Malformed \a skip paths make ok() false.
    explicit XmlText(int indent, const QStringList& skip = QStringList());

    /// False when a skip path is malformed; error() says which.
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    /// Writes the document whose root element is \a node, named \a name.
    Result write(QIODevice* device, const QString& name, const ModuleObject* node);
    /// Writes the document whose root element, \a name, has no value and \a parts as its children, in order.
    Result write(QIODevice* device, const QString& name, const QVector<ModuleManager::XmlPart>& parts);

private:
    // The element being written and where its children stand.
    struct Frame {
        const ModuleObject* node; // null for a root made of parts
        const QVector<ModuleManager::XmlPart>* parts;
        int next;
        int count;
        int depth;
        quint64 active; // skip paths that match down to this element
        bool list;
        QString tag; // the end tag's name
    };
    Result writeTree(QIODevice* device, const QString& name, const ModuleObject* node,
                     const QVector<ModuleManager::XmlPart>* parts);
    /// Hands the buffer to the device; false when it refuses.
    bool flush();
    /// Writes the start of an element; true when it stays open for children.
    bool open(Frame& frame, const QString& name, bool inList, const QVariant& value, bool hasChildren);
    void close(const Frame& frame);
    /// The child of \a frame at \a index and its name (empty in a list).
    QString nameOf(const Frame& frame, int index, const ModuleObject** child) const;
    /// Whether the child of \a frame at \a index is left out; \a active gets the paths that go on below it.
    bool skipped(const Frame& frame, int index, const QString& name, quint64* active) const;
    /// Whether \a frame keeps at least one child.
    bool hasChildren(const Frame& frame) const;

    /// The value's attributes and, unless it is \a asAttribute (the element has children), the rest of the
    /// element.
    void writeValue(const QVariant& v, bool asAttribute, const QString& tag);
    void typed(char type, const char* text, int size, bool asAttribute, const QString& tag);
    void textValue(const QString& text, bool asAttribute, const QString& tag);
    /// Escaped UTF-8 of \a text; false (the output then stands where it was) when XML cannot carry one of
    /// its characters.
    bool escaped(const QString& text, bool attribute);
    void indent(int depth);
    void endTag(const QString& tag);
    /// A text known when compiled: its length is too.
    template <int Size> void literal(const char (&text)[Size]) { append(text, Size - 1); }
    // Inline: most pieces are a few bytes, copied straight into the room already there.
    void append(const char* text, int size) {
        reserve(size);
        std::memcpy(m_at, text, size_t(size));
        m_at += size;
    }
    void reserve(qsizetype size) {
        if (m_end - m_at < size)
            grow(size);
    }
    void grow(qsizetype size);

    const int m_indent;
    std::vector<QStringList> m_skip;
    QString m_error;
    QIODevice* m_device = nullptr;
    QByteArray m_out;
    char* m_at = nullptr;
    char* m_end = nullptr;
    std::vector<Frame> m_stack;
};

} // namespace vexa
