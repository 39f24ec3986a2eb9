#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class MobjHandler;
class QTimer;
class XService;

/*!
 * Moves the robot to a stored point while the operator holds on ("hold-to-run"), without widgets.
 *
 * prepare() writes a small program module beside the document (its own LOCAL target, one motion line),
 * has the controller load it and points the program at its routine; press() starts it as a held step with
 * "project.hold", and release() stops it with "project.stop". While the robot moves, a monitor reads the
 * posture every MonitorMs without waiting for the answer, and reads on for a moment after a stop so it shows
 * where the robot came to rest.
 *
 * Dead man: the held step runs only while "project.alive" goes out every KeepAliveMs; the controller stops
 * the robot on its own when the keep-alives stop coming (the program frozen, killed or cut off), and a
 * keep-alive that comes late does not revive it. The controller refuses a held step outside manual mode and
 * with the power off; every refusal reaches the operator in words.
 *
 * While a session is prepared its routine holds the controller's program pointer: anyPrepared() tells the
 * blocks that would run the program (a test run) to refuse. When the session ends, the pointer the program
 * had before is set back where the controller can tell it; else pointerCleared() says it is gone.
 *
 * Stop always wins: it goes out under a fresh id, so it never waits behind another request, and it is sent
 * whenever it is asked for, also when no motion is known to run. The session stops on release(), on
 * leave() (the dialog closing), when it is destroyed, when the program quits and when the connection to the
 * controller goes (the controller stops the motion of a client it lost; the operator is told). A stop the
 * controller refuses or leaves unanswered is told at once through refused(), and sent again every
 * StopRetryMs until the controller confirms it or the connection is gone; meanwhile nothing starts.
 *
 * Every refusal reaches the operator in words through refused(): a target that cannot be written, an offset
 * that is not a number, a tool the controller did not name, a module the controller did not load, a motion
 * or a stop it refused.
 */
class XCUSTOM_EXPORT MotionSession : public QObject {
    Q_OBJECT
public:
    /// The offset a Cartesian motion adds to its target.
    enum class Offset { None, Xyz, XyzAbc };
    /// What the operator chose for the motion.
    struct Choice {
        bool joint = true; ///< joint motion (MoveAbsJ), else linear (MoveL)
        QString speed;     ///< the speed word ("v100")
        Offset offset = Offset::None;
        QStringList offsets; ///< X, Y, Z (mm), A, B, C (degrees) as typed; empty counts as 0
    };

    /// The name the temporary module declares its target under (module-local, so no name of the
    /// controller's project can stand in for it).
    static const char TargetName[];
    /// The routine of the temporary module.
    static const char RoutineName[];
    /// The monitor's pace while the robot moves.
    static constexpr int MonitorMs = 200;
    /// The pace at which an unconfirmed stop is sent again.
    static constexpr int StopRetryMs = 200;
    /// The pace of the hold's keep-alive: well inside the controller's 100 ms, so one late tick does not
    /// stop the robot.
    static constexpr int KeepAliveMs = 80;

    /// The speeds (mm/s) a move offers, slowest first: a move block's form and the move-to list the same.
    static const QList<int>& speeds();
    /// Whether any session's motion is prepared (its routine holds the program pointer).
    static bool anyPrepared();
    /// Why the speed word \a speed cannot be written into a motion line; empty when it can ("v5".."v7000",
    /// any whole or decimal number of millimetres per second above zero).
    static QString speedProblem(const QString& speed);

    /*!
     * A session for the point \a name: \a definition is the document's definition of the point (the core's
     * empty node when the document has none: the controller variable of that name is read instead);
     * \a temporaryPath the module it writes. \a client may be null (no controller: nothing moves).
     */
    MotionSession(XService* client, const QString& name, vx::Node* definition, const QString& temporaryPath,
                  QObject* parent = nullptr);
    ~MotionSession() override;

    QString temporaryPath() const { return m_tempPath; }
    /// The module text for \a choice; empty, with \a why filled, when it cannot be written.
    QString moduleText(const Choice& choice, QString* why = nullptr);
    /// The target: the point's definition, or the controller variable of its name read into a fresh node.
    vx::Node* target();
    /// Reads the robot's posture without waiting; it comes through postureChanged() (dashboard shape).
    void readPosture();

    /// Whether prepare() loaded a motion that press() can start.
    bool isPrepared() const { return m_prepared; }
    /// Whether a motion was started and has not been stopped since.
    bool isMoving() const { return m_moving; }
    /// Whether the last stop is still unconfirmed (and being sent again).
    bool isStopPending() const { return m_stopPending; }
    /// Whether prepare() is still waiting for the controller.
    bool isPreparing() const { return m_preparing; }
    /*!
     * Writes the module for \a choice, has the controller load it and sets the program pointer to it,
     * without holding the thread: prepared() tells when press() can start it, refused() why not. Asked
     * again while a preparation is under way, it does nothing.
     */
    void prepare(const Choice& choice);

public slots:
    /// Starts the prepared motion; false when nothing was started.
    bool press();
    /// Stops at once, waited for; always sent.
    void release();
    /// Stops a running motion, removes the temporary module and gives the controller its own project back.
    void leave();

signals:
    void movingChanged(bool moving);
    /// The monitor's latest posture (dashboard shape).
    void postureChanged(vx::Node* posture);
    /// prepare() is done: the motion can start.
    void prepared();
    void preparingChanged(bool preparing);
    /// An unconfirmed stop was confirmed at last.
    void stopConfirmed();
    /// Something refused the motion or its stop; \a words tell the operator what and why.
    void refused(const QString& words);
    /// The session ended and the program pointer it took could not be set back; \a words say so.
    void pointerCleared(const QString& words);

private:
    QString composeModule(const Choice& choice, vx::Node* node, const QString& tool, QString* why);
    void finishPreparing(const Choice& choice, const QString& tool);
    void setPreparing(bool preparing);
    void monitorPosture();
    /// The controller refused or dropped the step that moves: stop and say so.
    void motionRefused(int code);
    /// Sends an unconfirmed stop again, without waiting; its answer lands in stopAnswered().
    void retryStop();
    void stopAnswered(vx::Node* answer);
    void connectionLost();
    /// Whether a stop can still reach the controller: over the connection, or through the in-process driver.
    bool reachable() const;
    void setMoving(bool moving);
    void setPrepared(bool prepared);
    void keepAlive();
    /// The answer to the held step or its keep-alive: a negative code ends the hold.
    void holdAnswered(vx::Node* answer, const QString& key);
    /// Gives the controller the program pointer it had before prepare(), as far as it was known.
    void restorePointer(bool reloaded);

    QPointer<XService> m_client;
    QString m_name;
    QPointer<vx::Node> m_definition;
    std::unique_ptr<vx::Node> m_fetched;
    QString m_tempPath;
    bool m_prepared = false;
    bool m_preparing = false;
    bool m_moving = false;
    bool m_stopPending = false;
    /// The motion runs over a connection, whose loss stops it.
    bool m_overConnection = false;
    int m_settleTicks = 0;
    QTimer* m_monitor = nullptr;
    QTimer* m_stopRetry = nullptr;
    QTimer* m_keepAlive = nullptr;
    /// The program pointer before prepare(): "file" and "routine", or a negative value when none was set;
    /// null until the controller told it.
    std::unique_ptr<vx::Node> m_pointerBefore;
    MobjHandler* m_handler = nullptr;
    QElapsedTimer m_asked; // since the posture request that is out; invalid when none is
};
