#pragma once

#include <QString>
#include <QVariant>

namespace vx::Internal {

/*!
 * What the failure codes found in a service answer mean, as the window says them (vx::answerWords()): the
 * service client's own codes (XService::DuplicateCode, XService::TimeoutCode) and the controller's.
 */
class ServiceAnswerText {
public:
    /// The meaning of \a code; empty when it is not a known failure code.
    static QString meaning(qint64 code);
    /// "code (meaning)" when \a value is a number that is a known failure code; empty otherwise.
    static QString failure(const QVariant& value);
};

} // namespace vx::Internal
