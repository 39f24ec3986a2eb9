/*
 * Reads the controller service's answer nodes and tells whether the controller can answer at all.
 * failed(), answerCode() and commandResult() interpret a single answer node; codeWords() and
 * answerWords() turn its code into words, choosing the time-out wording through
 * controllerReachable(). watchConnection() and watchAnswer() attach callbacks to node changes
 * through a MobjHandler, so the watches end with that handler.
 */
#include <xcustom/ControllerAnswers.h>

#include <vexa/core/ModuleManager.h>
#include <vexax/AnswerWords.h>
#include <vexax/BaseSupporter.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>
#include <vexax/XSupport.h>

#include <QTimer>

using vx::Node;

namespace xcustom {

bool failed(const Node* answer, Needs needs) {
    if (!answer)
        return true;
    // Any value decides: -3 fails, while 0 or 5 counts as done.
    if (answer->hasValue())
        return answer->getInt(0) < 0;
    // With no value, a command never fails and a read fails only when no children arrived.
    return needs == Needs::Value && answer->cmobjCount() == 0;
}

Node* commandResult(Node* answer, const QString& key) {
    if (!answer)
        return nullptr;
    Node* result = answer->c(key);
    // No child for the key means the service wrote its own code on the section, so the section
    // itself is the result.
    return result->isEmptyMobj() ? answer : result;
}

void clearQuietly(QObject* changer, Node* node) {
    // Quiet is switched on only around the clear, so later writes of the awaited answer still
    // reach the watchers.
    node->quiet(true);
    node->clear(changer, true, true);
    node->quiet(false);
}

int answerCode(const Node* answer) {
    // An answer with no value and no children is counted as a time-out.
    if (!answer || (!answer->hasValue() && answer->cmobjCount() == 0))
        return XService::TimeoutCode;
    const int code = answer->getInt(0);
    // Non-negative values are not failure codes and all map to 0: 7 gives 0, -2 gives -2.
    return code < 0 ? code : 0;
}

QString codeWords(int code, const XService* client) {
    return vx::answerWords(code, controllerReachable(client));
}

QString answerWords(const Node* answer, const XService* client) {
    return codeWords(answerCode(answer), client);
}

bool kindCannot(const XService* client, const QString& key) {
    // A connected controller is asked directly, so nothing is ruled out in advance.
    if (client && client->isConnected())
        return false;
    const BaseSupporter* supporter = XSupport::supporter();
    // Commands are looked up with the "c." prefix; without a supporter nothing is ruled out.
    return supporter && !supporter->serves(QStringLiteral("c.") + key);
}

bool controllerReachable(const XService* client) {
    if (!client)
        return false;
    // A connected controller that has stopped answering shows what it holds as unknown, like a lost one.
    if (client->isConnected())
        return client->isAnswering();
    const BaseSupporter* supporter = XSupport::supporter();
    // Not connected: reachable only when the in-process supporter serves device reads.
    return supporter && supporter->serves(QStringLiteral("g.device.io"));
}

void watchConnection(MobjHandler* handler, const std::function<XService*()>& client,
                     const std::function<void(bool)>& changed) {
    // The client is fetched anew on each change, so a service swapped after the watch was set is
    // the one asked.
    for (const char* path : {XService::ConnectedPath, XService::AnsweringPath})
        handler->watchChanged(vexa::m(QLatin1String(path)),
                              [client, changed](Node*) { changed(controllerReachable(client())); });
}

void watchAnswer(MobjHandler* handler, XService* client, const QString& key,
                 const std::function<void()>& read) {
    if (!client)
        return;
    // With handler as context, the deferred read is dropped if the handler is destroyed before the
    // event loop runs it.
    handler->watchChanged(client->dataNode(key),
                          [handler, read](Node*) { QTimer::singleShot(0, handler, read); });
}

QString unknownValue() {
    return QStringLiteral("—");
}

} // namespace xcustom
