#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QObject>
#include <QString>

/*!
 * A controller flavour's translation between data nodes and the text of its program language.
 *
 * compile() writes a data node as a declaration line or a bare value, decompile() reads such text back
 * into a data node. Both read the node's "type" child to choose what the data is and dispatch to the
 * virtual operations: first the known-type operation, then, when that declines without an error text,
 * the second-chance operation. When neither handles the type, one warning line
 * "<vexax::grammar> unsupport type: <type>" goes to the library's log.
 *
 * The base handles no type at all: every call is unsupported. This is the grammar of controller kinds
 * without a program language of their own.
 *
 * lastResult(), lastError() and lastType() describe the last call only. Calls must not overlap (the tree
 * and its grammar live on the GUI thread).
 */
class VEXAX_EXPORT BaseGrammar : public QObject {
    Q_OBJECT
public:
    explicit BaseGrammar(QObject* parent = nullptr);
    ~BaseGrammar() override;

    /// Writes \a node into \a out (replaced); false and a log line when its type is not supported.
    bool compile(vx::Node* node, QString& out);
    /// Reads \a text into \a node, whose "type" child says what the text holds; false when unsupported.
    bool decompile(const QString& text, vx::Node* node);

    /// The error text of the last call; the same as lastError().
    QString error() const { return m_lastError; }
    /// Result of the last call; false while a call runs.
    bool lastResult() const { return m_lastResult; }
    /// Reason an operation gave for declining; empty unless an operation filled it.
    QString lastError() const { return m_lastError; }
    /// The "type" text of the node of the last call.
    QString lastType() const { return m_lastType; }

    // The operations behind the dispatch. They may be called directly (no log line, no per-call state).

    /// Writes a node of a type this grammar knows; \a out is replaced. False: not handled.
    virtual bool compileKnown(const QString& type, vx::Node* node, QString& out);
    /// Reads \a text into \a node for a type this grammar knows. False: not understood.
    virtual bool decompileKnown(const QString& type, const QString& text, vx::Node* node);
    /// Second chance for compile, same contract as compileKnown().
    virtual bool compileOther(const QString& type, vx::Node* node, QString& out);
    /// Second chance for decompile, same contract as decompileKnown().
    virtual bool decompileOther(const QString& type, const QString& text, vx::Node* node);

protected:
    /// Gives the reason a call failed; a non-empty reason also skips the second chance and the warning.
    void setLastError(const QString& text) { m_lastError = text; }

private:
    /// Resets the per-call state from \a node's type; returns the node to work on (never null).
    vx::Node* begin(vx::Node* node);
    /// Logs the unsupported type unless an operation took it or gave a reason.
    bool finish();

    QString m_lastError;
    QString m_lastType;
    bool m_lastResult = false;
};
