/*
 * Owns the tree as a function-local singleton: a root node, and a shared empty node whose address
 * sits in ModuleObject::s_emptyNode while the manager lives. Lookup and registration go through
 * the root and hand back the empty node instead of null. Reads pass through readFile, which checks
 * the size before loading, then through JsonReader or the node's import. Writes go to a QSaveFile,
 * and commitWhole decides whether its temporary file replaces the target. XML streams through
 * XmlText from openXmlFile, which falls back to compact text when indented output is too deep, and
 * is then committed at once or handed to the caller uncommitted.
 */
#include <vexa/core/ModuleManager.h>

#include "internal/TreeReader.h"
#include "internal/XmlText.h"
#include <vexa/core/FileCommit.h>
#include <vexa/core/JsonReader.h>
#include <vexa/core/QLog.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <functional>
#include <memory>

namespace vexa {

ModuleManager& ModuleManager::instance() {
    static ModuleManager manager;
    return manager;
}

ModuleManager::ModuleManager()
    : m_root(new ModuleObject())
    , m_empty(new ModuleObject()) {
    // Published before any lookup, so every failed lookup elsewhere can return this node.
    ModuleObject::s_emptyNode = m_empty;
    m_root->setObjectName(QStringLiteral("root"));
    m_empty->setObjectName(QStringLiteral("empty"));
}

ModuleManager::~ModuleManager() {
    // The root goes first, while the empty node still exists; the static pointer is cleared before
    // the empty node is deleted, so it never points at a deleted node.
    delete m_root;
    ModuleObject::s_emptyNode = nullptr;
    delete m_empty;
}

ModuleObject* ModuleManager::mobj(const QString& path) const {
    // An empty path means the root itself; any other path is looked up below it.
    return path.isEmpty() ? m_root : m_root->r(path);
}

ModuleObject* ModuleManager::regist(QObject* owner, const QString& name) {
    // An empty name gives the empty node, never the root.
    if (name.isEmpty())
        return m_empty;
    // An existing node is returned as it is; only a missing one is created.
    ModuleObject* node = m_root->resolve(name);
    if (!node)
        node = m_root->createPath(owner, name, nullptr);
    // A failed creation also gives the empty node, so callers always get a non-null node.
    return node ? node : m_empty;
}

bool ModuleManager::cancel(QObject* owner, const QString& name) {
    ModuleObject* node = name.isEmpty() ? nullptr : m_root->resolve(name);
    // The root has no parent to remove it from, so it cannot be cancelled.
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
    // Checked before readAll, so a file too large to parse is never loaded whole; the bound is the
    // same one parse applies.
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
    QString why;
    // On a short write commitWhole is not called and why stays empty, hence the fallback to
    // errorString; the uncommitted save file then drops its temporary file as it goes out of
    // scope.
    if (file.write(bytes) != bytes.size() || !commitWhole(file, &why)) {
        logE() << "<core> cannot write " << path << ": " << (why.isEmpty() ? file.errorString() : why);
        return false;
    }
    // Applied after the commit, to the file now at path.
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
    // toValue gives an undefined value only on bad input, so this separates failure from any
    // document.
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
    // A scalar or null cannot be a document of its own.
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
    // A node that is not a list and has no children holds at most a value, so it is refused, even
    // one that would be written as an empty object.
    if (!node || node->isEmptyMobj() || (!node->isList() && node->cmobjCount() == 0)) {
        logE() << "<core> cannot write " << path << ": JSON files hold an object or an array";
        return false;
    }
    return writeFile(path, node->exportToJsonText(false, indent), -1, true);
}

QByteArray ModuleManager::readFromBin(const QString& path) {
    QByteArray bytes;
    // The result is ignored: on failure the array stays empty and readFile has logged why.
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
    // The file's bytes are taken as UTF-8.
    return node->importFromXmlStr(sender, QString::fromUtf8(bytes), true, true, false);
}

// Writes an XML file as it is made, through a buffer of fixed size, to a temporary file beside \a path that
// is not committed yet; a tree too deep to indent starts over, compact. Null with a log line on failure.
static std::unique_ptr<QSaveFile>
openXmlFile(const QString& path, bool indent, const QStringList& skip, bool createPath,
            const std::function<XmlText::Result(XmlText&, QIODevice*)>& write) {
    if (createPath) {
        const QString dir = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(dir)) {
            logE() << "<core> cannot create folder " << dir;
            return nullptr;
        }
    }
    // Two passes: with indent the first uses 4 spaces and the second is compact; without it both
    // are compact.
    for (const int spaces : {indent ? 4 : -1, -1}) {
        XmlText text(spaces, skip);
        if (!text.ok()) {
            logE() << "<core> cannot write " << path << ": " << text.error();
            return nullptr;
        }
        // A fresh save file for each pass; the one from a pass that ended TooDeep is destroyed
        // uncommitted, which drops its temporary file.
        auto file = std::make_unique<QSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly)) {
            logE() << "<core> cannot write " << path << ": " << file->errorString();
            return nullptr;
        }
        const XmlText::Result result = write(text, file.get());
        if (result == XmlText::TooDeep)
            continue; // the unfinished file is dropped
        if (result != XmlText::Written) {
            logE() << "<core> cannot write " << path << ": " << file->errorString();
            return nullptr;
        }
        // Still uncommitted: the temporary file replaces path only when the caller commits.
        return file;
    }
    // Reached only when both passes report TooDeep.
    return nullptr;
}

static bool writeXmlFile(const QString& path, bool indent, const QStringList& skip, bool createPath,
                         const std::function<XmlText::Result(XmlText&, QIODevice*)>& write) {
    const std::unique_ptr<QSaveFile> file = openXmlFile(path, indent, skip, createPath, write);
    if (!file)
        return false;
    QString why;
    // commitWhole renames the file only when every byte reached the disk.
    if (!commitWhole(*file, &why)) {
        logE() << "<core> cannot write " << path << ": " << why;
        return false;
    }
    return true;
}

bool ModuleManager::writeToXmlFile(const QString& path, const ModuleObject* node, bool indent,
                                   bool createPath) {
    if (!node || node->isEmptyMobj())
        return false;
    // The root is written under its own name, also when it is an element of a list.
    const QString name = node->m_name;
    return writeXmlFile(path, indent, QStringList(), createPath,
                        [&](XmlText& text, QIODevice* file) { return text.write(file, name, node); });
}

bool ModuleManager::writeToXmlFile(const QString& path, const QString& rootName,
                                   const QVector<XmlPart>& parts, const QStringList& skip, bool indent,
                                   bool createPath) {
    return writeXmlFile(path, indent, skip, createPath,
                        [&](XmlText& text, QIODevice* file) { return text.write(file, rootName, parts); });
}

std::unique_ptr<QSaveFile> ModuleManager::writeToXmlFileUncommitted(const QString& path,
                                                                    const QString& rootName,
                                                                    const QVector<XmlPart>& parts,
                                                                    const QStringList& skip, bool indent,
                                                                    bool createPath) {
    // The lambda runs before openXmlFile returns, so its reference captures do not outlive this
    // call.
    return openXmlFile(path, indent, skip, createPath,
                       [&](XmlText& text, QIODevice* file) { return text.write(file, rootName, parts); });
}

// Shorthand for the singleton, so callers can write m().
ModuleManager& m() {
    return ModuleManager::instance();
}

// m() with a path is mobj() on the singleton: the root for an empty path, else the node or the
// empty node.
ModuleObject* m(const QString& path) {
    return ModuleManager::instance().mobj(path);
}

} // namespace vexa
