#include <vexa/core/WorkspaceReach.h>

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QVariant>

namespace vexa {

bool confinedToWorkspace(const QObject* sender) {
    return sender && sender->property(ConfinedProperty).toBool();
}

namespace {

bool within(const QString& resolved, const QString& folder) {
    const QString base = QDir(folder).canonicalPath();
    return !base.isEmpty() && resolved.startsWith(base + QLatin1Char('/'));
}

} // namespace

bool insideWorkspace(const QString& path) {
    const QFileInfo info(path);
    // Links and ".." resolved: a path that only looks inside must not lead out.
    const QString resolved = info.exists() ? info.canonicalFilePath()
                                           : QFileInfo(info.absolutePath()).canonicalFilePath() +
                                                 QLatin1Char('/') + info.fileName();
    // The program's logs are written below the workspace ("./log"), so the workspace covers them.
    return within(resolved, QDir::currentPath());
}

} // namespace vexa
