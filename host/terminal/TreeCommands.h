#pragma once

#include <QPair>
#include <QStringList>
#include <QVariant>

class TerminalSession;

namespace vexa {
class ModuleObject;
}

namespace Internal {

/// The terminal's commands over the module object tree: walking, reading, editing, import and export.
/// Each runs against the session it is given, from that session's current node; every edit names the
/// session as its sender.
class TreeCommands {
public:
    /// Usage and description of each command, in the order help lists them.
    static QList<QPair<QString, QString>> helpTexts();

    static void m(TerminalSession& session, const QString& param);
    static void c(TerminalSession& session, const QString& param);
    static void r(TerminalSession& session, const QString& param);
    static void p(TerminalSession& session, const QString& param);
    static void names(TerminalSession& session, const QString& param);
    static void get(TerminalSession& session, const QString& param);
    static void set(TerminalSession& session, const QString& param);
    static void cp(TerminalSession& session, const QString& param);
    static void clear(TerminalSession& session, const QString& param);
    static void insert(TerminalSession& session, const QString& param);
    static void remove(TerminalSession& session, const QString& param);
    static void reorder(TerminalSession& session, const QString& param);
    static void import(TerminalSession& session, const QString& param);
    static void exportTo(TerminalSession& session, const QString& param);

    /// Whether \a text is hexadecimal byte pairs and nothing else (any length).
    static bool isHexBytes(const QString& text);

private:
    static void prompt(TerminalSession& session);
    static QString valueText(const QVariant& value);
    static QString typeAndValue(const QString& format, const QVariant& value);
};

} // namespace Internal
