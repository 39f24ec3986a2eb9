#include <vexa/core/ModuleManager.h>

#include "internal/TreeReader.h"
#include <vexa/core/JsonReader.h>
#include <vexa/core/QLog.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace vexa {

ModuleManager& ModuleManager::instance() {
    static ModuleManager manager;
    return manager;
}

ModuleManager::ModuleManager()
    : m_root(new ModuleObject())
    , m_empty(new ModuleObject()) {
    m_empty->m_empty = true;
    m_root->setObjectName(QStringLiteral("root"));
    m_empty->setObjectName(QStringLiteral("empty"));
}

ModuleManager::~ModuleManager() {
    delete m_root;
    delete m_empty;
}

ModuleObject* ModuleManager::mobj(const QString& path) const {
    return path.isEmpty() ? m_root : m_root->r(path);
}

ModuleObject* ModuleManager::regist(QObject* owner, const QString& name) {
    if (name.isEmpty())
        return m_empty;
    ModuleObject* node = m_root->resolve(name);
    if (!node)
        node = m_root->createPath(owner, name, nullptr);
    return node ? node : m_empty;
}

bool ModuleManager::cancel(QObject* owner, const QString& name) {
    ModuleObject* node = name.isEmpty() ? nullptr : m_root->resolve(name);
    if (!node || node == m_root)
        return false;
    return node->parentMobj()->remove(owner, node, true);
}

// ---- files --------------------------------------------------------------------------------------

static bool readFile(const QString& path, QByteArray* out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logE() << "<core> cannot open " << path << ": " << file.errorString();
        return false;
    }
    if (file.size() > TreeReader::maxInput()) {
        logE() << "<core> cannot read " << path << ": larger than " << TreeReader::maxInput() << " bytes";
        return false;
    }
    *out = file.readAll();
    return true;
}

static bool writeFile(const QString& path, const QByteArray& bytes, int permissions, bool createPath) {
    if (createPath) {
        const QString dir = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(dir)) {
            logE() << "<core> cannot create folder " << dir;
            return false;
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logE() << "<core> cannot write " << path << ": " << file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        logE() << "<core> cannot write " << path << ": " << file.errorString();
        return false;
    }
    if (permissions >= 0)
        QFile::setPermissions(path, QFile::Permissions(permissions));
    return true;
}

QJsonValue ModuleManager::readFromJson(const QString& path) {
    QByteArray bytes;
    if (!readFile(path, &bytes))
        return QJsonValue(QJsonValue::Undefined);
    QString error;
    const QJsonValue value = JsonReader::toValue(bytes, &error);
    if (value.isUndefined())
        logE() << "<core> bad JSON in " << path << ": " << error;
    return value;
}

bool ModuleManager::readFromJsonFile(QObject* sender, ModuleObject* node, const QString& path) {
    if (!node || node->isEmptyMobj())
        return false;
    QByteArray bytes;
    if (!readFile(path, &bytes))
        return false;
    return node->importFromJsonText(sender, bytes, true, true, false);
}

bool ModuleManager::writeToJson(const QString& path, const QJsonValue& value, bool indent) {
    QJsonDocument doc;
    if (value.isArray())
        doc.setArray(value.toArray());
    else if (value.isObject())
        doc.setObject(value.toObject());
    else {
        logE() << "<core> cannot write " << path << ": JSON files hold an object or an array";
        return false;
    }
    return writeFile(path, doc.toJson(indent ? QJsonDocument::Indented : QJsonDocument::Compact), -1, true);
}

bool ModuleManager::writeToJsonFile(const QString& path, const ModuleObject* node, bool indent) {
    if (!node || node->isEmptyMobj() || (!node->isList() && node->cmobjCount() == 0)) {
        logE() << "<core> cannot write " << path << ": JSON files hold an object or an array";
        return false;
    }
    return writeFile(path, node->exportToJsonText(false, indent), -1, true);
}

QByteArray ModuleManager::readFromBin(const QString& path) {
    QByteArray bytes;
    readFile(path, &bytes);
    return bytes;
}

bool ModuleManager::writeToBin(const QString& path, const QByteArray& bytes, int permissions,
                               bool createPath) {
    return writeFile(path, bytes, permissions, createPath);
}

bool ModuleManager::readFromXmlFile(QObject* sender, ModuleObject* node, const QString& path) {
    if (!node || node->isEmptyMobj())
        return false;
    QByteArray bytes;
    if (!readFile(path, &bytes))
        return false;
    return node->importFromXmlStr(sender, QString::fromUtf8(bytes), true, true, false);
}

bool ModuleManager::writeToXmlFile(const QString& path, const ModuleObject* node, bool indent,
                                   bool createPath) {
    if (!node || node->isEmptyMobj())
        return false;
    return writeFile(path, node->exportToXmlStr(indent ? 4 : -1, true).toUtf8(), -1, createPath);
}

ModuleManager& m() {
    return ModuleManager::instance();
}

ModuleObject* m(const QString& path) {
    return ModuleManager::instance().mobj(path);
}

} // namespace vexa
