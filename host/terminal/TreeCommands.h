#pragma once

#include <QPair>
#include <QStringList>
#include <QVariant>

class Terminal;

namespace vexa {
class ModuleObject;
}

namespace Internal {

/// The terminal's commands over the module object tree: walking, reading, editing, import and export.
/// Every edit names the terminal as its sender.
class TreeCommands {
public:
    explicit TreeCommands(Terminal* terminal);

    /// Usage and description of each command, in the order help lists them.
    static QList<QPair<QString, QString>> helpTexts();

    void m(const QString& param);
    void c(const QString& param);
    void r(const QString& param);
    void p(const QString& param);
    void names(const QString& param);
    void get(const QString& param);
    void set(const QString& param);
    void cp(const QString& param);
    void clear(const QString& param);
    void insert(const QString& param);
    void remove(const QString& param);
    void reorder(const QString& param);
    void import(const QString& param);
    void exportTo(const QString& param);

private:
    vexa::ModuleObject* current() const;
    void prompt();
    static QString valueText(const QVariant& value);
    static QString typeAndValue(const QString& format, const QVariant& value);

    Terminal* m_terminal;
};

} // namespace Internal
