/*
 * Ties a QObject to the profile node for its lifetime, registering in the constructor and
 * cancelling in the destructor, and fills that node from a binary profile file.
 */
#include <vexa/host/Profile.h>

#include <vexa/core/NodePaths.h>

#include <vexa/core/ModuleManager.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace {
const QString kNode = QLatin1String(vexa::node::Profile);
}

Profile::Profile(QObject* parent)
    : QObject(parent) {
    vexa::m().regist(this, kNode);
}

Profile::~Profile() {
    vexa::m().cancel(this, kNode);
}

QString Profile::defaultPath() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QLatin1String(".profile");
}

bool Profile::load(const QString& path) {
    const QByteArray bytes = vexa::ModuleManager::readFromBin(path);
    // An empty or unreadable file returns here, before the node is touched.
    if (bytes.isEmpty())
        return false;
    return mobj()->importFromBin(this, bytes, true, true, true);
}

vexa::ModuleObject* Profile::mobj() const {
    return vexa::m().regist(nullptr, kNode);
}
