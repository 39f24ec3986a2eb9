/*
 * Turns the controller's and the service's answer codes into translatable words for the operator.
 * answerMeaning() looks the code up in one switch and yields an empty string for codes it does not
 * name. answerWords() falls back to a sentence that carries the number.
 */
#include <vexax/AnswerWords.h>

#include <vexax/XService.h>

#include <QCoreApplication>

namespace vx {

QString answerMeaning(qint64 code, bool reachable) {
    // QT_TRANSLATE_NOOP only marks each text for extraction under the "AnswerWords" context. This
    // lambda does the actual lookup at run time, in the same context.
    auto say = [](const char* text) { return QCoreApplication::translate("AnswerWords", text); };
    switch (code) {
    case -1:
        return say(QT_TRANSLATE_NOOP("AnswerWords", "the controller does not know this request"));
    case -2:
        return say(QT_TRANSLATE_NOOP("AnswerWords", "the controller's program does not hold that name"));
    case -3:
        return say(
            QT_TRANSLATE_NOOP("AnswerWords", "the controller did not accept the request's parameters"));
    case -4:
        return say(QT_TRANSLATE_NOOP("AnswerWords",
                                     "the controller is busy: a program, a jog or a reload is under way"));
    case -5:
        return say(
            QT_TRANSLATE_NOOP("AnswerWords", "the target is out of the robot's reach or past a joint limit"));
    case -6:
        return say(QT_TRANSLATE_NOOP("AnswerWords", "no program pointer is set"));
    case -7:
        return say(QT_TRANSLATE_NOOP("AnswerWords", "the power is off"));
    case -8:
        return say(QT_TRANSLATE_NOOP("AnswerWords", "the controller is not in manual mode"));
    case -9:
        return say(QT_TRANSLATE_NOOP(
            "AnswerWords", "the controller stopped hearing from this window and stopped the robot"));
    case -11:
        return say(QT_TRANSLATE_NOOP("AnswerWords",
                                     "the program stopped on a fault: a value out of its type's range or a "
                                     "statement it cannot carry out"));
    case -12:
        return say(QT_TRANSLATE_NOOP("AnswerWords", "the controller refused the program it was given"));
    case -10:
        return say(QT_TRANSLATE_NOOP("AnswerWords",
                                     "the routine ran too long without a motion (a loop that never moves)"));
    // The service's codes share this switch with -1 to -12, so their values cannot equal any of
    // those: duplicate case labels would not compile.
    case XService::DuplicateCode:
        return say(QT_TRANSLATE_NOOP("AnswerWords", "the controller is still busy with the same request"));
    case XService::TimeoutCode:
        // The time-out code is the only one whose words depend on reachable.
        return reachable ? say(QT_TRANSLATE_NOOP("AnswerWords", "the controller did not answer in time"))
                         : say(QT_TRANSLATE_NOOP("AnswerWords", "the controller is not connected"));
    default:
        return QString();
    }
}

QString answerWords(int code, bool reachable) {
    const QString meaning = answerMeaning(code, reachable);
    // Example: the unnamed code 7 gives "the controller answered code 7".
    return meaning.isEmpty()
               ? QCoreApplication::translate("AnswerWords", "the controller answered code %1").arg(code)
               : meaning;
}

} // namespace vx
