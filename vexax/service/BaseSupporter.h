#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QObject>
#include <QPointer>
#include <QString>

class BaseGrammar;

/*!
 * Serves the service client's requests while no controller service is connected.
 *
 * supportXService() routes one request package to the trigger nodes below "xsupport.trigger": for each
 * section ("g", "s", "c") and each key child of it, the trigger node at that key under the section's
 * trigger node is set to a reference to the key child (a QObject* value), with the request's target node
 * as changer. Whoever watches the trigger then writes the answer into the target before the call returns.
 * A key without a trigger node is left alone: its target stays as the service client left it.
 *
 * The base watches no trigger (setupTriggers() does nothing); it stands for controller kinds that offer
 * the service themselves. Each supporter owns the program grammar of its kind.
 */
class VEXAX_EXPORT BaseSupporter : public QObject {
    Q_OBJECT
public:
    /// Takes \a grammar over (it becomes a child object; null is allowed).
    explicit BaseSupporter(BaseGrammar* grammar, QObject* parent = nullptr);
    ~BaseSupporter() override;

    /// The grammar of this kind (null when none was given).
    BaseGrammar* grammar() const;
    /// The sub-key of the request being routed ("speed" for the id "data.var.speed"); valid only during
    /// one routing call.
    QString currentSubKey() const { return m_subKey; }
    /// The node "xsupport.trigger" (the empty node when it is gone).
    vx::Node* triggerRoot() const;

    /// Starts watching the trigger nodes this kind serves.
    virtual void setupTriggers();
    /// Whether a request for \a triggerKey (section and key, "c.project.pp.main") gets an answer here.
    virtual bool serves(const QString& triggerKey) const;

public slots:
    /// Routes the request \a package whose answer belongs in \a target.
    void supportXService(vx::Node* target, const vx::Node* package);

protected:
    void setCurrentSubKey(const QString& subKey) { m_subKey = subKey; }

private:
    QPointer<BaseGrammar> m_grammar;
    QPointer<vx::Node> m_triggerRoot;
    QString m_subKey;
};
