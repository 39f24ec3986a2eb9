// Feeds arbitrary bytes to one tree reader. A failed read must leave the target exactly as it was.
#include <vexa/core/ModuleObject.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

namespace {

void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        qInstallMessageHandler(quietMessages);
        return true;
    }();
    (void)ready;
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    vexa::ModuleObject target(QStringLiteral("target"));
    target.importFromJson(nullptr, QJsonObject{{"a", 1}, {"l", QJsonArray{1, 2}}});
    const QByteArray before = target.exportToBin();
    bool ok = false;
#if defined(VEXA_FUZZ_FORM_json)
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(input, &error);
    if (error.error == QJsonParseError::NoError)
        ok = target.importFromJson(nullptr,
                                   doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
#elif defined(VEXA_FUZZ_FORM_xml)
    ok = target.importFromXmlStr(nullptr, QString::fromUtf8(input));
    if (ok) {
        // What was read writes and reads back the same.
        vexa::ModuleObject again;
        if (!again.importFromXmlStr(nullptr, target.exportToXmlStr(-1, false)) ||
            again.exportToBin() != target.exportToBin())
            std::abort();
    }
#else
    ok = target.importFromBin(nullptr, input);
    if (ok) {
        vexa::ModuleObject again;
        if (!again.importFromBin(nullptr, target.exportToBin()) ||
            again.exportToBin() != target.exportToBin())
            std::abort();
    }
#endif
    if (!ok && target.exportToBin() != before)
        std::abort();
    return 0;
}
