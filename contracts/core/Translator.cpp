/*
 * Keeps the translators this object installed on the application, so they can be removed together,
 * and holds the chosen language, resolved from configuration or locale.
 */
#include <vexa/core/Translator.h>

#include <vexa/core/QLog.h>

#include <QCoreApplication>
#include <QTranslator>

namespace vexa {

Translator& Translator::instance() {
    static Translator t;
    return t;
}

bool Translator::installQMTranslator(const QString& path) {
    // Parented to this object; deleted at once when loading or installing fails, so the list holds
    // installed translators only.
    auto* translator = new QTranslator(this);
    if (!translator->load(path) || !QCoreApplication::installTranslator(translator)) {
        logW() << "<core> translation not installed: " << path;
        delete translator;
        return false;
    }
    m_translators.append(translator);
    return true;
}

void Translator::clear() {
    for (QTranslator* t : qAsConst(m_translators)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    m_translators.clear();
}

QString Translator::language() const {
    return m_language;
}

void Translator::setLanguage(const QString& language) {
    m_language = language;
}

QString Translator::resolve(const QString& configured, const QString& localeName) {
    const QString value = configured.trimmed();
    // A non-empty value wins trimmed: " de " gives "de". Only an empty one falls back to the
    // locale, so "zh_TW" gives "cn" and "fr_FR" gives "en".
    if (!value.isEmpty())
        return value;
    return localeName.startsWith(QLatin1String("zh"), Qt::CaseInsensitive) ? QStringLiteral("cn")
                                                                           : QStringLiteral("en");
}

bool Translator::translates(const QString& language) {
    return !language.isEmpty() && language != QLatin1String("en");
}

Translator& translator() {
    return Translator::instance();
}

} // namespace vexa
