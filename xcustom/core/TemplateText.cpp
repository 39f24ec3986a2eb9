/*
 * Translates the texts that the built-in block templates carry. The Texts array only marks them
 * with QT_TRANSLATE_NOOP, so translation tools extract them under the "BlockTemplate" context.
 * templateTexts hands out the untranslated sources. templateText looks a text up in that context
 * when it is shown.
 */
#include <xcustom/TemplateText.h>

#include <QCoreApplication>

namespace xcustom {

// Must equal the context given in every QT_TRANSLATE_NOOP below, or the marked texts would be
// extracted under a context the lookup never uses.
const char* const TemplateContext = "BlockTemplate";

namespace {

// The texts of resources/template/module/*.json, marked here so that the catalogue holds them.
const char* const Texts[] = {
    QT_TRANSLATE_NOOP("BlockTemplate", "Default comment"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Default group"),
    QT_TRANSLATE_NOOP("BlockTemplate", "<<Group>>"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Default digital input"),
    QT_TRANSLATE_NOOP("BlockTemplate", "<< OFF >>"),
    QT_TRANSLATE_NOOP("BlockTemplate", "IO On/Off"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Undefined point"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Speed 1000, zone 50"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Absolute J"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Move"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Update"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Undefined pallet"),
    QT_TRANSLATE_NOOP("BlockTemplate", "20 x 10 places, tool1 in wobj1"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Pallet"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Four-point calibration"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Reset"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Program reset"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Current pointer: main"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Default script"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Script"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Test run"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Needs manual mode and power on"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Start"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Stop"),
    QT_TRANSLATE_NOOP("BlockTemplate", "Variable"),
};

} // namespace

QStringList templateTexts() {
    QStringList texts;
    for (const char* text : Texts)
        texts.append(QLatin1String(text));
    return texts;
}

QString templateText(const QString& text) {
    if (text.isEmpty())
        return text;
    // The lookup key is the text's UTF-8 bytes, matching how the sources were marked; a text
    // missing from the catalogue, such as a name the user typed, comes back unchanged.
    return QCoreApplication::translate(TemplateContext, text.toUtf8().constData());
}

} // namespace xcustom
