#pragma once

#include <vexa/core/ModuleObject.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

/// A free data node named \a name with the children described by \a children (arrays become lists).
inline std::unique_ptr<vx::Node> dataNode(const QString& name, const QJsonObject& children) {
    auto node = std::make_unique<vx::Node>(name);
    node->importFromJson(nullptr, children);
    return node;
}

/// Collects the log lines that report an unsupported type while it lives.
class UnsupportedLog {
public:
    UnsupportedLog() {
        lines().clear();
        m_previous = qInstallMessageHandler(&UnsupportedLog::handle);
    }
    ~UnsupportedLog() { qInstallMessageHandler(m_previous); }

    /// The type names reported, one per warning line.
    QStringList types() const { return lines(); }

private:
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        static const QString marker = QStringLiteral("[W|");
        static const QString head = QStringLiteral("<vexax::grammar> unsupport type: ");
        const int at = message.indexOf(head);
        if (at >= 0 && message.contains(marker)) {
            QString type = message.mid(at + head.size());
            type.remove(QStringLiteral("\033[0m"));
            lines().append(type);
        }
    }
    QtMessageHandler m_previous = nullptr;
};
