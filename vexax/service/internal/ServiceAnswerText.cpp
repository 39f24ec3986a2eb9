#include "ServiceAnswerText.h"

#include <vexax/AnswerWords.h>

#include <cmath>

namespace vx::Internal {

QString ServiceAnswerText::meaning(qint64 code) {
    // The operator's table: the terminal says what the window says.
    return answerMeaning(code, true);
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
