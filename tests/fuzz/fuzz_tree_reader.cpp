// Feeds arbitrary bytes to one tree reader. What it accepts must write and read back to the same tree; what
// it refuses must leave the target exactly as it was.
#include <vexa/core/ModuleObject.h>
#include <vexa/core/QLog.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

void check(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "fuzz_tree: %s\n", what);
    std::abort();
}

// Reads \a text back into a node named like \a target (the forms carry the root's name) and compares.
template <typename Import> void readsBack(const vexa::ModuleObject& target, Import import, const char* form) {
    vexa::ModuleObject again(target.name());
    check(import(again), form);
    check(again.exportToBin() == target.exportToBin(), form);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        qInstallMessageHandler(quietMessages);
        vexa::setLogFilesEnabled(false); // no log folder in the corpus's working folder
        return true;
    }();
    (void)ready;
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    vexa::ModuleObject target(QStringLiteral("target"));
    target.importFromJson(nullptr, QJsonObject{{"a", 1}, {"l", QJsonArray{1, 2}}});
    const QByteArray before = target.exportToBin();
    bool ok = false;
#if defined(VEXA_FUZZ_FORM_json)
    ok = target.importFromJsonText(nullptr, input);
    const QJsonValue json = target.exportToJson();
    if (ok && (json.isObject() || json.isArray())) {
        const QByteArray text = json.isObject()
                                    ? QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact)
                                    : QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
        readsBack(
            target, [&](vexa::ModuleObject& n) { return n.importFromJsonText(nullptr, text); },
            "JSON read-back differs");
    }
#elif defined(VEXA_FUZZ_FORM_xml)
    ok = target.importFromXmlStr(nullptr, QString::fromUtf8(input));
    if (ok) {
        readsBack(
            target,
            [&](vexa::ModuleObject& n) {
                return n.importFromXmlStr(nullptr, target.exportToXmlStr(-1, false));
            },
            "compact XML read-back differs");
        readsBack(
            target,
            [&](vexa::ModuleObject& n) {
                return n.importFromXmlStr(nullptr, target.exportToXmlStr(4, true));
            },
            "indented XML read-back differs");
    }
#else
    ok = target.importFromBin(nullptr, input);
    if (ok) {
        for (bool compress : {false, true})
            readsBack(
                target,
                [&](vexa::ModuleObject& n) { return n.importFromBin(nullptr, target.exportToBin(compress)); },
                "binary read-back differs");
    }
#endif
    if (!ok)
        check(target.exportToBin() == before, "a refused input changed the target");
    return 0;
}
