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

Translator& translator() {
    return Translator::instance();
}

} // namespace vexa
