/*
 * Ties this object to the node kNode through regist() and cancel() for its lifetime, and copies
 * every key of config.ini into that node on read().
 */
#include <vexa/host/Config.h>

#include <vexa/core/NodePaths.h>

#include <vexa/core/ModuleManager.h>

#include <QSettings>

namespace {
const QString kNode = QLatin1String(vexa::node::Config);
}

Config::Config(QObject* parent)
    : QObject(parent) {
    vexa::m().regist(this, kNode);
}

Config::~Config() {
    vexa::m().cancel(this, kNode);
}

void Config::read() {
    QSettings settings(QStringLiteral("config.ini"), QSettings::IniFormat);
    vexa::ModuleObject* node = mobj();
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        QString path = key;
        // QSettings reports a group entry as env/qt_scale_factor; the dots turn it into
        // env.qt_scale_factor.
        path.replace(QLatin1Char('/'), QLatin1Char('.'));
        node->set(this, path, settings.value(key), true);
    }
}

vexa::ModuleObject* Config::mobj() const {
    return vexa::m().regist(nullptr, kNode);
}
