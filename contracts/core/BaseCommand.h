#pragma once

#include <vexa/core/VexaCoreGlobal.h>

#include <QObject>

namespace vexa {

class ModuleObject;

/*!
 * A command that the developer terminal (or any caller) runs over a tree node.
 * Subclasses override execute() and may override usage(), description(), complete() and hint().
 * Output goes through the signals, so the caller decides where it lands.
 */
class VEXACORE_EXPORT BaseCommand : public QObject {
    Q_OBJECT
public:
    BaseCommand(const QString& name, bool rootOnly = false, QObject* parent = nullptr);
    ~BaseCommand() override;

    QString name() const { return m_name; }
    /// Whether only root mode may run it.
    bool isRoot() const { return m_root; }
    virtual QString usage() const { return m_name; }
    virtual QString description() const { return QString(); }

    /// Runs the command on \a node with the parameter text.
    bool exec(ModuleObject* node, const QString& param);
    /// Completes \a text in place (through input()).
    void autoComplete(ModuleObject* node, const QString& text);
    /// Prints the candidates for \a text (through output()).
    void autoHint(ModuleObject* node, const QString& text);

signals:
    /// Text to insert into the caller's input line.
    void input(const QString& text);
    void output(const QString& text);
    void error(const QString& text);
    /// A message for every listener, outside a run (for example a push).
    void message(const QString& text);
    /// An option the command does not know.
    void unknown(const QString& text);

protected:
    virtual bool execute(ModuleObject* node, const QString& text) = 0;
    virtual void complete(ModuleObject* node, const QString& text);
    virtual void hint(ModuleObject* node, const QString& text);

private:
    QString m_name;
    bool m_root;
};

} // namespace vexa
