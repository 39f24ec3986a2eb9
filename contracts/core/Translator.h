#pragma once

#include <vexa/core/VexaCoreGlobal.h>

#include <QObject>

class QTranslator;

namespace vexa {

/// Installs Qt translation files on the application and keeps them for its lifetime.
class VEXACORE_EXPORT Translator : public QObject {
    Q_OBJECT
public:
    static Translator& instance();
    /// Loads and installs a ".qm" file; false (and nothing installed) when it cannot be loaded.
    bool installQMTranslator(const QString& path);
    /// Removes every translation this object installed.
    void clear();

private:
    Translator() = default;
    QList<QTranslator*> m_translators;
};

VEXACORE_EXPORT Translator& translator();

} // namespace vexa
