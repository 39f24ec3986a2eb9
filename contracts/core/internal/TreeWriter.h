#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace vexa {

class ModuleObject;

/// Writes the tree forms. The binary form starts with binMagic() and a version byte, then flags and CBOR.
class TreeWriter {
public:
    static QByteArray binMagic() { return QByteArrayLiteral("VXTB"); }
    static constexpr char binVersion() { return 1; }
    enum BinFlag { Compressed = 1 };

    static QJsonValue toJson(const ModuleObject* node, bool typedText);
    /// The text QJsonDocument::toJson() makes of toJson(), written straight from the tree.
    static QByteArray toJsonText(const ModuleObject* node, bool typedText, bool indented);
    static QByteArray toBin(const ModuleObject* node, bool compress);
    /// Indented XML beyond this depth is written compact instead (its indentation would dwarf the tree).
    static constexpr int MaxIndentedDepth = 64;
    static QString toXml(const ModuleObject* node, int indent, bool declaration);

    /// Whether \a name can stand as an XML element name; other names go into an attribute.
    static bool isXmlName(const QString& name);

private:
    class JsonText;
    /// How many levels the tree below \a root goes down (0 for a leaf), counted without recursion.
    static int depthOf(const ModuleObject* root);
};

} // namespace vexa
