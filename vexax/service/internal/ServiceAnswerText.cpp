#include "ServiceAnswerText.h"

#include <vexax/XService.h>

#include <QCoreApplication>

#include <cmath>

namespace vx::Internal {

namespace {

struct Entry {
    qint64 code;
    const char* text;
};

// The controller's codes are those of the virtual controller, which follows the real one.
const Entry s_table[] = {
    {XService::DuplicateCode,
     QT_TRANSLATE_NOOP("ServiceAnswerText",
                       "duplicate request: the same request still waits for its answer")},
    {XService::TimeoutCode,
     QT_TRANSLATE_NOOP("ServiceAnswerText",
                       "no answer in time, or the connection to the controller was lost")},
    {-1, QT_TRANSLATE_NOOP("ServiceAnswerText", "unknown key")},
    {-2,
     QT_TRANSLATE_NOOP("ServiceAnswerText", "not found: no such variable, signal, tool, routine or folder")},
    {-3, QT_TRANSLATE_NOOP("ServiceAnswerText", "invalid parameter")},
    {-4, QT_TRANSLATE_NOOP("ServiceAnswerText", "busy: the robot is moving")},
    {-5, QT_TRANSLATE_NOOP("ServiceAnswerText", "unreachable target, or a motion line that cannot be read")},
    {-6, QT_TRANSLATE_NOOP("ServiceAnswerText", "no program pointer set")},
    {-7, QT_TRANSLATE_NOOP("ServiceAnswerText", "the power is off")},
};

} // namespace

QString ServiceAnswerText::meaning(qint64 code) {
    for (const Entry& entry : s_table) {
        if (entry.code == code)
            return QCoreApplication::translate("ServiceAnswerText", entry.text);
    }
    return QString();
}

QString ServiceAnswerText::failure(const QVariant& value) {
    // Only numbers: a text that reads "-2" is data, not a code.
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        break;
    default:
        return QString();
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number))
        return QString();
    const QString text = meaning(qint64(number));
    return text.isEmpty() ? QString() : QStringLiteral("%1 (%2)").arg(qint64(number)).arg(text);
}

} // namespace vx::Internal
