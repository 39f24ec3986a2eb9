#pragma once

#include <vexax/BaseGrammar.h>

#include <QHash>
#include <QVector>

/*!
 * The grammar of the morlan controller language.
 *
 * compileKnown() writes a data node either as a declaration line, "SCOPE STORAGE type name = value //tag"
 * and a line feed, when the node has a "define" child (with optional "scope", default GLOBAL, "storage",
 * default VAR, and "name", default the node's own name), or as the bare value literal otherwise.
 * decompileKnown() reads a declaration line or a bare value back: the comment after "//" into "tag", the
 * text after the first "=" into "value", or, for the two position types, into the position children.
 *
 * Type names are the DataType enumerator names without "DATA_", in lower case, plus the aliases "cart"
 * (a Cartesian target) and "joint" (a joint target). Lookups are exact and case-sensitive.
 *
 * The grammar works on its own: construct it and call compileKnown()/decompileKnown() directly, or go
 * through the dispatch of BaseGrammar, which adds the per-call state and the unsupported-type warning.
 */
class VEXAX_EXPORT MorlanGrammar : public BaseGrammar {
    Q_OBJECT
public:
    /// The kinds of data of the language; the names are the type names (see typeMap()).
    enum DataType {
        DATA_NONE = 0,
        DATA_INT,
        DATA_DOUBLE,
        DATA_BOOL,
        DATA_STRING,
        DATA_TOOL,
        DATA_WOBJ,
        DATA_SPEED,
        DATA_LOAD,
        DATA_FCBOXVOL,
        DATA_FCSPHEREVOL,
        DATA_FCCYLINDERVOL,
        DATA_FCXYZNUM,
        DATA_FCCARTNUM,
        DATA_POSE,
        DATA_ZONE,
        DATA_USERFRAME,
        DATA_ROBTARGET,
        DATA_JOINTTARGET,
        DATA_TRIGG_DATA,
        DATA_CLOCK,
        DATA_INTNUM,
        DATA_SYNCIDENT,
        DATA_TASKS,
        DATA_BYTE,
        DATA_TOTAL_NUM ///< Count of the kinds, not a type.
    };
    Q_ENUM(DataType)

    explicit MorlanGrammar(QObject* parent = nullptr);
    ~MorlanGrammar() override;

    /// Type name to kind: every kind from DATA_INT to DATA_BYTE, then "cart" and "joint".
    const QHash<QString, DataType>& typeMap() const { return m_typeMap; }
    /// The canonical type name of \a type ("robtarget" for DATA_ROBTARGET); empty for no type.
    QString typeName(DataType type) const;

    /// False, with \a out untouched, for a type not in typeMap(); the node is never changed.
    bool compileKnown(const QString& type, vx::Node* node, QString& out) override;
    /// Writes "tag" (when the text has a comment) and "value", or the position children; false for a type
    /// not in typeMap(), in which case "tag" and "value" are written all the same.
    bool decompileKnown(const QString& type, const QString& text, vx::Node* node) override;

private:
    QHash<QString, DataType> m_typeMap;
    QVector<QString> m_typeNames; // canonical name by kind
};
