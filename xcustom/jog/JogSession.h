#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexax/XService.h>

#include <vexa/core/ModuleObject.h>

#include <QObject>
#include <QPointer>
#include <QVariant>

class MobjHandler;
class QTimer;

/*!
 * Jogs the robot by hand through the controller's "jog.start", "jog.alive" and "jog.stop", without widgets.
 *
 * start() sends the jog without waiting. A continuous jog (step 0) runs only while the session keeps it
 * alive: "jog.alive" goes out every KeepAliveMs, and the controller stops the jog on its own when the
 * keep-alives stop coming (the program hanging or gone). A step jog moves one step and ends by itself.
 *
 * stop() sends "jog.stop" at once, whatever else is out, and is always sent: a stop costs nothing, a missed
 * one a collision. The session stops when it is destroyed.
 *
 * A refused start, or a keep-alive answering the code that ended the jog (a limit, the mode, the power),
 * stops the session and tells why in words through refused().
 */
class XCUSTOM_EXPORT JogSession : public QObject {
    Q_OBJECT
public:
    /// The keep-alive pace: well inside the controller's 100 ms, so one late tick does not stop the robot.
    static constexpr int KeepAliveMs = 80;

    explicit JogSession(XService* client, QObject* parent = nullptr);
    ~JogSession() override;

    /// Whether a jog was started and has not been stopped or refused since.
    bool isJogging() const { return m_jogging; }
    /// Whether the running jog is a continuous one, held alive by the session.
    bool isContinuous() const { return m_jogging && m_continuous; }

    /// The operator's words for a controller's jog code (negative).
    static QString words(int code);

public slots:
    /*!
     * Starts a jog: \a mode "joint" (\a axis 1..6) or "cart" (\a axis "X".."C", \a frame "base" or "tool"),
     * \a dir 1 or -1, \a step 0 (continuous) or 0.1, 1 or 10 (mm or degrees), \a speed 1..100 (%).
     * False when nothing could be sent (refused() tells why).
     */
    bool start(const QString& mode, const QVariant& axis, int dir, const QString& frame, double step,
               int speed);
    /// Stops at once: the keep-alive ends and "jog.stop" goes out, waited for.
    void stop();

signals:
    void started();
    void stopped();
    /// The controller refused or ended the jog, or did not confirm a stop; \a words tells the operator why.
    void refused(const QString& words);
    void joggingChanged(bool jogging);

private:
    void keepAlive();
    /// The jog is over on the controller's word: end the session's side and say why.
    void endRefused(int code);
    void setJogging(bool jogging);

    QPointer<XService> m_client;
    QTimer* m_keepAlive = nullptr;
    MobjHandler* m_handler = nullptr;
    bool m_jogging = false;
    bool m_continuous = false;
};
