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
    /// The suffix of the translation files of the running program ("cn" unless the program chose another);
    /// plug-ins install their own catalogues with it.
    QString language() const;
    void setLanguage(const QString& language);
    /// The language a configured value stands for: the value itself, or for an empty one the system's
    /// (\a localeName, e.g. "zh_CN"): "cn" for Chinese, "en" otherwise.
    static QString resolve(const QString& configured, const QString& localeName);
    /// Whether \a language has catalogues at all: English is the texts' own language.
    static bool translates(const QString& language);

private:
    Translator() = default;
    QList<QTranslator*> m_translators;
    QString m_language = QStringLiteral("cn");
};

VEXACORE_EXPORT Translator& translator();

} // namespace vexa
