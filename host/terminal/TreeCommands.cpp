#include <vexa/terminal/TreeCommands.h>

#include <vexa/terminal/TerminalSession.h>

#include <vexa/core/ModuleManager.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace Internal {

namespace {

const QString s_succeed = QStringLiteral("succeed");
const QString s_failed = QStringLiteral("failed");

} // namespace

QList<QPair<QString, QString>> TreeCommands::helpTexts() {
    return {
        {QStringLiteral("m [<full_name>]"), QStringLiteral("Enter module manager")},
        {QStringLiteral("c <name> | -i=<index>"),
         QStringLiteral("Visit cmobj of current mobj with given name or index")},
        {QStringLiteral("r | cd <relative_name>"),
         QStringLiteral("Visit rmobj of current mobj with relativ path")},
        {QStringLiteral("p [<level>]"), QStringLiteral("Visit pmobj of current mobj with level")},
        {QStringLiteral("names | ls"), QStringLiteral("Display cmobj names of current mobj")},
        {QStringLiteral("g | get"), QStringLiteral("Get value of current mobj")},
        {QStringLiteral("s | set [-null | -bool= | -int= | -double=]<value>"),
         QStringLiteral("Set value of current mobj or its rmobj")},
        {QStringLiteral("cp <full_name> [-nai] [-ar]"), QStringLiteral("Copy from given full name")},
        {QStringLiteral("clear [-nad] [-ov]"), QStringLiteral("Clear current item")},
        {QStringLiteral("insert <name>"), QStringLiteral("Insert a mobj with given name")},
        {QStringLiteral("remove <name>"), QStringLiteral("Remove the mobj with given name")},
        {QStringLiteral("reorder -from=<index> -to=<index> | -names=<name1,name2,...>"),
         QStringLiteral("Reorder item from index to another index, or with given names")},
        {QStringLiteral("import <JSON | XML | BIN> <-d=<text> | -p=<path>>"),
         QStringLiteral("Import data string with specific type")},
        {QStringLiteral("export <JSON | XML | BIN> [-c] [-p=<path>]"),
         QStringLiteral("Export current mobj with specific type, option -c is compact")},
    };
}

bool TreeCommands::isHexBytes(const QString& text) {
    // A plain scan: a pattern match gives up on long texts.
    if (text.size() % 2 != 0)
        return false;
    for (const QChar ch : text) {
        const ushort code = ch.unicode();
        const bool hex =
            (code >= '0' && code <= '9') || (code >= 'a' && code <= 'f') || (code >= 'A' && code <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

void TreeCommands::prompt(TerminalSession& session) {
    session.out(QStringLiteral("\n%1>").arg(session.currentPath()));
}

QString TreeCommands::valueText(const QVariant& value) {
    if (value.canConvert<QStringList>() &&
        (value.type() == QVariant::List || value.type() == QVariant::StringList))
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

QString TreeCommands::typeAndValue(const QString& format, const QVariant& value) {
    const QString type = value.isValid() ? QString::fromLatin1(value.typeName()) : QString();
    return format.arg(type, valueText(value));
}

void TreeCommands::m(TerminalSession& session, const QString& param) {
    if (param.isEmpty()) {
        session.setCurrentPath(QString());
    } else {
        const vexa::ModuleObject* node = vexa::m(param);
        if (node->isEmptyMobj()) {
            session.out(TerminalSession::tr("module not exists"));
            return;
        }
        session.setCurrentPath(node->fullName());
    }
    prompt(session);
}

void TreeCommands::c(TerminalSession& session, const QString& param) {
    const vexa::ModuleObject* node = session.currentMobj();
    const vexa::ModuleObject* child = nullptr;
    if (param.startsWith(QLatin1String("-i=")))
        child = node->cmobj(param.mid(3).toInt());
    else if (node->hasCmobj(param, false))
        child = node->cmobj(param, false);
    if (!child || child->isEmptyMobj())
        session.out(TerminalSession::tr("cmobj not exists"));
    else
        session.setCurrentPath(child->fullName());
    prompt(session);
}

void TreeCommands::r(TerminalSession& session, const QString& param) {
    if (param == QLatin1String("..")) {
        p(session, QString());
        return;
    }
    const vexa::ModuleObject* node = session.currentMobj();
    if (node->hasRmobj(param))
        session.setCurrentPath(node->rmobj(param)->fullName());
    else
        session.out(TerminalSession::tr("rmobj not exists"));
    prompt(session);
}

void TreeCommands::p(TerminalSession& session, const QString& param) {
    const int level = param.toInt();
    if (!param.isEmpty() && level <= 0) {
        session.unknownOption(param);
        return;
    }
    const vexa::ModuleObject* node = session.currentMobj()->pmobj(level);
    if (node->isEmptyMobj())
        session.out(TerminalSession::tr("pmobj not exists"));
    else
        session.setCurrentPath(node == vexa::m().rootMobj() ? QString() : node->fullName());
    prompt(session);
}

void TreeCommands::names(TerminalSession& session, const QString& param) {
    if (!param.isEmpty()) {
        session.unknownOption(param);
        return;
    }
    const QStringList children = session.currentMobj()->cmobjNames(false);
    if (!children.isEmpty())
        session.out(children.join(QStringLiteral("\t ")));
}

void TreeCommands::get(TerminalSession& session, const QString& param) {
    if (!param.isEmpty()) {
        session.unknownOption(param);
        return;
    }
    session.out(
        typeAndValue(TerminalSession::tr("type: [%1], value: [%2]"), session.currentMobj()->get(QVariant())));
}

void TreeCommands::set(TerminalSession& session, const QString& param) {
    QVariant value = param;
    const int equals = param.indexOf(QLatin1Char('='));
    if (param == QLatin1String("-null")) {
        value = QVariant();
    } else if (equals >= 0) {
        const QString key = param.left(equals);
        const QString text = param.mid(equals + 1);
        if (key == QLatin1String("-int"))
            value = text.toInt();
        else if (key == QLatin1String("-double"))
            value = text.toDouble();
        else if (key == QLatin1String("-bool"))
            value = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    vexa::ModuleObject* node = session.currentMobj();
    session.out(typeAndValue(TerminalSession::tr("ori\ttype: [%1], value: [%2]"), node->get(QVariant())));
    session.out(typeAndValue(TerminalSession::tr("new\ttype: [%1], value: [%2]"), value));
    node->set(&session, value);
}

void TreeCommands::cp(TerminalSession& session, const QString& param) {
    const QString trimmed = param.trimmed();
    const vexa::ModuleObject* source = vexa::m(trimmed.section(QLatin1Char(' '), 0, 0));
    session.currentMobj()->copyFrom(&session, source, !param.contains(QLatin1String(" -nai")),
                                    param.contains(QLatin1String(" -ar")));
}

void TreeCommands::clear(TerminalSession& session, const QString& param) {
    session.currentMobj()->clear(&session, !param.contains(QLatin1String("-nad")),
                                 param.contains(QLatin1String("-ov")));
}

void TreeCommands::insert(TerminalSession& session, const QString& param) {
    if (session.currentMobj()->insert(&session, param, false))
        session.out(TerminalSession::tr("%1 inserted").arg(param));
    else
        session.out(TerminalSession::tr("insert falied"));
}

void TreeCommands::remove(TerminalSession& session, const QString& param) {
    if (session.currentMobj()->remove(&session, param, true))
        session.out(TerminalSession::tr("%1 removed").arg(param));
    else
        session.out(TerminalSession::tr("remove falied"));
}

void TreeCommands::reorder(TerminalSession& session, const QString& param) {
    vexa::ModuleObject* node = session.currentMobj();
    if (param.contains(QLatin1String("-from"), Qt::CaseInsensitive)) {
        const int fromAt = param.indexOf(QLatin1String("-from="), 0, Qt::CaseInsensitive);
        const int toAt =
            fromAt < 0 ? -1 : param.indexOf(QLatin1String("-to="), fromAt + 6, Qt::CaseInsensitive);
        bool fromOk = false;
        bool toOk = false;
        int from = -1;
        int to = -1;
        if (fromAt >= 0 && toAt >= 0) {
            from = param.mid(fromAt + 6, toAt - fromAt - 6).trimmed().toInt(&fromOk);
            to = param.mid(toAt + 4).trimmed().toInt(&toOk);
        }
        if (!fromOk || !toOk || from < 0 || to < 0) {
            session.out(TerminalSession::tr("invalid from index or to index"));
            return;
        }
        if (!node->reorder(&session, from, to))
            session.out(TerminalSession::tr("reorder failed"));
    } else if (param.contains(QLatin1String("-names"), Qt::CaseInsensitive)) {
        const int at = param.lastIndexOf(QLatin1String("-names="), -1, Qt::CaseInsensitive);
        const QString list = at < 0 ? QString() : param.mid(at + 7);
        if (at < 0 || !node->reorder(&session, list.split(QLatin1Char(','))))
            session.out(TerminalSession::tr("reorder failed"));
    } else {
        session.out(TerminalSession::tr("unknown option: %1").arg(param));
    }
}

void TreeCommands::import(TerminalSession& session, const QString& param) {
    auto startsWith = [&param](const char* form) {
        return param.startsWith(QLatin1String(form), Qt::CaseInsensitive);
    };
    auto argument = [&param](const char* option) {
        const int at = param.indexOf(QLatin1String(option), 0, Qt::CaseInsensitive);
        return at < 0 ? QString() : param.mid(at + 3);
    };
    // A text or file that does not parse leaves the node as it was and says why.
    auto failed = [&session](const QString& reason) {
        session.out(TerminalSession::tr("import failed: %1").arg(reason));
    };
    vexa::ModuleObject* node = session.currentMobj();
    if (param.contains(QLatin1String("-p="), Qt::CaseInsensitive)) {
        const QString why = session.fileProblem(argument("-p="), false);
        if (!why.isEmpty()) {
            failed(why);
            return;
        }
    }
    if (startsWith("JSON -d=")) {
        if (!node->importFromJsonText(&session, argument("-d=").toUtf8(), true, true, false))
            failed(TerminalSession::tr("invalid JSON"));
    } else if (startsWith("JSON -p=")) {
        const QString path = argument("-p=");
        if (!vexa::ModuleManager::readFromJsonFile(&session, node, path))
            failed(TerminalSession::tr("cannot read JSON file: %1").arg(path));
    } else if (startsWith("XML -d=")) {
        if (!node->importFromXmlStr(&session, argument("-d="), true, true, false))
            failed(TerminalSession::tr("invalid XML"));
    } else if (startsWith("XML -p=")) {
        const QString path = argument("-p=");
        if (!vexa::ModuleManager::readFromXmlFile(&session, node, path))
            failed(TerminalSession::tr("cannot read XML file: %1").arg(path));
    } else if (startsWith("BIN -d=")) {
        QString hex = argument("-d=");
        hex.remove(QLatin1Char(' '));
        if (!isHexBytes(hex))
            failed(TerminalSession::tr("invalid hexadecimal data"));
        else if (!node->importFromBin(&session, QByteArray::fromHex(hex.toLatin1()), true, true, false))
            failed(TerminalSession::tr("invalid binary data"));
    } else if (startsWith("BIN -p=")) {
        const QString path = argument("-p=");
        if (!QFileInfo(path).isFile())
            failed(TerminalSession::tr("cannot read binary file: %1").arg(path));
        else if (!node->importFromBin(&session, vexa::ModuleManager::readFromBin(path), true, true, false))
            failed(TerminalSession::tr("invalid binary file: %1").arg(path));
    } else {
        session.out(TerminalSession::tr("unknown option: %1").arg(param));
    }
}

void TreeCommands::exportTo(TerminalSession& session, const QString& param) {
    const bool compact = param.contains(QLatin1String("-c"));
    const int pathAt = param.indexOf(QLatin1String("-p="));
    const QString path = pathAt < 0 ? QString() : param.mid(pathAt + 3);
    enum Form { None, Json, Xml, Bin } form = None;
    if (param.startsWith(QLatin1String("JSON"), Qt::CaseInsensitive))
        form = Json;
    else if (param.startsWith(QLatin1String("XML"), Qt::CaseInsensitive))
        form = Xml;
    else if (param.startsWith(QLatin1String("BIN"), Qt::CaseInsensitive))
        form = Bin;
    if (form == None) {
        session.out(TerminalSession::tr("unknown option: %1").arg(param));
        return;
    }
    const vexa::ModuleObject* node = session.currentMobj();
    if (pathAt >= 0) {
        const QString why = session.fileProblem(path, true);
        if (!why.isEmpty()) {
            session.out(TerminalSession::tr("export to %1 %2: %3").arg(path, s_failed, why));
            return;
        }
        bool done = false;
        if (form == Json)
            done = vexa::ModuleManager::writeToJsonFile(path, node, true);
        else if (form == Xml)
            done = vexa::ModuleManager::writeToXmlFile(path, node, true, false);
        else
            done = vexa::ModuleManager::writeToBin(path, node->exportToBin(false), -1, true);
        session.out(TerminalSession::tr("export to %1 %2").arg(path, done ? s_succeed : s_failed));
        return;
    }
    if (form == Json) {
        // A whole subtree is written as text straight from the tree: a large one shows without first being
        // built a second time as JSON values.
        if (node->isList() || node->cmobjCount() > 0) {
            session.out(QString::fromUtf8(node->exportToJsonText(false, !compact)));
            return;
        }
        const QJsonValue value = node->exportToJson(false);
        QString type = QStringLiteral("undefined");
        switch (value.type()) {
        case QJsonValue::Null:
            type = QStringLiteral("null");
            break;
        case QJsonValue::Bool:
            type = QStringLiteral("bool");
            break;
        case QJsonValue::Double:
            type = QStringLiteral("double");
            break;
        case QJsonValue::String:
            type = QStringLiteral("string");
            break;
        default:
            break;
        }
        session.out(TerminalSession::tr("type: [%1], value: [%2]").arg(type, value.toVariant().toString()));
    } else if (form == Xml) {
        session.out(node->exportToXmlStr(compact ? -1 : 4, false));
    } else {
        session.out(QString::fromLatin1(node->exportToBin(false).toHex(' ')));
    }
}

} // namespace Internal
