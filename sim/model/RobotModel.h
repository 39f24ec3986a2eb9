#pragma once

#include <vexa/sim/Jog.h>
#include <vexa/sim/Kinematics.h>
#include <vexa/sim/MotionSegment.h>
#include <vexa/sim/Project.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QTimer;

namespace vsim {

/*!
 * The virtual robot: six joints, tool sets, digital signals, state, mode and power, a loaded project with its
 * data and routines, a program pointer, motion that moves the joints over time on the owner's event loop,
 * and jogging.
 *
 * Data keys (read with data(), some written with setData()):
 *   "sys.posture"  {"near": 6 joints (rad), "trans": x, y, z (m), "rot": 3 angles (rad, R = Rz*Ry*Rx),
 *                   "conf": 4 integers}, the tool centre point of the current tool
 *   "sys.toolset"  {"key": name, "trans", "rot"}; written with a name or {"key": name}
 *   "sys.state"    "idle" or "busy" (a program moves the robot; a jog leaves it idle)
 *   "sys.mode"     "manual" or "auto";  "sys.power" "on" or "off"
 *   "sys.jog"      {"active": bool, "last": the code that ended the last jog, and the fields of the running
 *                  or last jog as "jog.start" takes them: "mode", "axis", "dir", "frame", "step", "speed"}
 *   "data.var"     name to data node of every global declaration of the project (LOCAL ones belong to
 *                  their module file's routines); written with name to node (or value)
 *   "device.io"    signal name to 0 or 1; written with name to value
 *   "project.error" why the last load was refused, "file:line: reason" a line (empty when it loaded)
 *
 * Commands: see commandKeys(); each answers 0 or a result, or an error code.
 *
 * Routines: motion lines (MoveAbsJ, MoveJ, MoveL, MoveAbsL to a target, Offs() or Reltool() of one, whose
 * offsets may be computed from numeric data) and the statements of Statement (labels, GOTO, assignments,
 * Incr, compact IF); other lines are passed over.
 *
 * Jogging ("jog.start" with a JogRequest as parameter, "jog.alive", "jog.stop"): one joint, or the tool
 * centre point along or about one axis of the base or the tool, continuously or by one step of 0.1, 1 or
 * 10 mm or degrees that ends exactly there. Full speed 30 deg/s for a joint, 250 mm/s along an axis and
 * 30 deg/s about one, times the override. Only in manual mode, with the power on and no program moving.
 * A continuous jog is held by its keep-alive: "jog.alive" at least every 100 ms, and KeepAliveMs without
 * one stops it (KeepAliveLost). A step needs none. It also stops on "jog.stop" or "project.stop", power off
 * (PowerOff), auto mode (AutoMode), when its client goes (ownerGone()), and where it cannot go on: a joint
 * at its limit, a pose out of reach, past a limit or at a singularity (Unreachable). "jog.alive" tells the
 * jog's client that code once; "sys.jog" keeps it until the next jog.
 *
 * Held steps ("project.hold", "project.alive"): the hand-held motion of a move-to. "project.hold" runs the
 * line at the program pointer like "project.next", but only in manual mode with the power on, and only while
 * its client confirms the hold: "project.alive" at least every 100 ms, and KeepAliveMs without one stops the
 * robot (KeepAliveLost). A keep-alive that comes after the hold has lapsed does not revive it, so a client
 * whose loop stalled (or an in-process driver frozen with it) never moves on when it wakes. Auto mode ends
 * the hold (AutoMode), power off (PowerOff). "project.alive" tells the holder the code that ended its hold
 * once, as "jog.alive" does.
 *
 * Joint limits (degrees), for jogs; a program's own targets are not checked against them:
 *   J1 -170..170   J2 -90..150   J3 -160..80   J4 -180..180   J5 -120..120   J6 -360..360
 *
 * Reloading: "project.reload" through command() reads the whole folder before it returns. beginReload()
 * reads it a slice at a time on the owner's event loop instead (ProjectLoader), so stops, jogs and reads are
 * answered meanwhile; the project held so far stays in place until the new one is complete and swapped in,
 * then reloadFinished() tells the caller. Meanwhile the requests that need the program ("project.reload",
 * "project.pp.main", "project.pp.routine", "project.start", "project.next", "project.prev") answer Busy;
 * changes written to "data.var" meanwhile go to the project being replaced, as before any reload.
 *
 * Errors are negative: see Error. Nothing here knows how requests arrive; a command names its caller (any
 * token for a client) so that a jog belongs to the client that started it.
 */
class RobotModel : public QObject {
    Q_OBJECT
public:
    enum Error {
        Ok = 0,
        UnknownKey = -1,       ///< no such data or command key
        NotFound = -2,         ///< no such variable, signal, tool, routine or folder
        InvalidParameter = -3, ///< the parameter has the wrong shape
        Busy = -4,             ///< the robot is moving, or the project is being reloaded
        Unreachable = -5,      ///< a target outside the arm's reach, or a motion line that cannot be read
        NoProgram = -6,        ///< no program pointer set
        PowerOff = -7,         ///< motion asked while the power is off
        AutoMode = -8,         ///< jogging needs manual mode
        KeepAliveLost = -9,    ///< a continuous jog's keep-alive stopped coming
        Runaway = -10,         ///< a routine ran MaxLinesWithoutMotion lines without a motion
        ProgramFault = -11,    ///< a statement that cannot be carried out (a value out of its type's range)
        LoadRefused = -12,     ///< the project holds what the controller cannot run: see "project.error"
    };
    Q_ENUM(Error)

    /// A continuous jog or a held step without a keep-alive for this long stops.
    static constexpr int KeepAliveMs = 250;
    /// A routine that carries out this many lines in a row without a motion has a loop that never moves.
    static constexpr int MaxLinesWithoutMotion = 100000;
    /// The most targets one "sys.calc.reach" checks.
    static constexpr int MaxReachTargets = 100000;
    /// Statements carried out between two turns of the event loop while no motion runs: a stop waits for
    /// no more than these.
    static constexpr int StatementsPerSlice = 500;
    /// The most problems "project.error" lists of a refused load.
    static constexpr int MaxListedProblems = 20;

    explicit RobotModel(QObject* parent = nullptr);
    ~RobotModel() override;

    static QString version();
    QStringList dataKeys() const;
    QStringList commandKeys() const;

    /// The value of \a key; undefined for an unknown key.
    QJsonValue data(const QString& key) const;
    /// Writes \a value into \a key; Ok or an error.
    int setData(const QString& key, const QJsonValue& value);
    /*!
     * Runs the command \a key for \a caller (a token for the client; null: the one local client); its result
     * (a number for most commands), or an error code.
     */
    QJsonValue command(const QString& key, const QJsonValue& param, const void* caller = nullptr);

    /*!
     * Starts reloading the project for \a caller with the parameter of "project.reload": Ok when under way
     * (reloadFinished() follows), else the error at once. See the class comment.
     */
    int beginReload(const QJsonValue& param, const void* caller);
    bool isReloading() const { return m_loader != nullptr; }
    /*!
     * Starts "sys.calc.reach" for \a caller, a slice of targets at a time on the owner's event loop, so stops
     * and reads are answered meanwhile: Ok when under way (reachFinished() follows with the answer), else the
     * error at once (Busy while another runs).
     */
    int beginReach(const QJsonValue& param, const void* caller);

    /// The project folder that "project.reload" without a path reloads.
    void setOwnProject(const QString& folder);
    QString ownProject() const { return m_ownProject; }
    const Project& project() const { return m_project; }

    Joints joints() const { return m_joints; }
    void setJoints(const Joints& joints);
    /// A program motion runs, or a program carries out the lines between two motions.
    bool isMoving() const { return m_segment.has_value() || m_slicing; }
    bool isJogging() const { return m_jog.has_value(); }
    /// A held step moves the robot (see "project.hold").
    bool isHeld() const { return m_held; }
    /// Milliseconds between two motion steps (20 by default).
    void setStepInterval(int ms);

    /// The client whose command set the robot moving; any token that identifies it (null: none).
    void setMotionOwner(const void* owner) { m_motionOwner = owner; }
    /*!
     * The client \a owner is gone: the robot stops when that client started the motion or the jog that runs.
     * Nobody is left to release the button that holds a motion, so it must not run on.
     */
    void ownerGone(const void* owner);

signals:
    /// \a key ("sys.posture", "data.var", ...) holds a new value.
    void dataChanged(const QString& key);
    /// The reload that \a caller began with beginReload() is done; \a result is Ok or an error code.
    void reloadFinished(const void* caller, int result);
    /// The reach check that \a caller began with beginReach() is done; \a result is its answer.
    void reachFinished(const void* caller, const QJsonValue& result);

private:
    int reload(const QJsonValue& param);
    /// "sys.calc.reach": {"targets": [{"trans", "rot"}, ...]} to {"unreachable": the indices of the targets
    /// the arm cannot reach with the current tool}.
    QJsonValue reach(const QJsonValue& param) const;
    /// Whether the target \a target ({"trans", "rot"}) is out of reach; false with \a valid false when it
    /// is no target.
    bool outOfReach(const QJsonValue& target, const Eigen::Isometry3d& toolInverse, bool* valid) const;
    void reachSlice();
    /// The loader for the folder that \a param names (the own project without a path); null for no folder.
    int prepareReload(const QJsonValue& param, std::unique_ptr<ProjectLoader>* loader);
    void reloadSlice();
    /// Takes the project of \a loader (none: an empty one) as the program, unless it holds what the
    /// controller cannot run: then the project held stays and the answer is LoadRefused.
    int finishReload(std::unique_ptr<ProjectLoader> loader);
    /// The canonical path of the module file \a path inside the loaded project folder; NotFound when there is
    /// no such file, InvalidParameter when it lies outside the folder (or no folder is loaded).
    int projectFile(const QString& path, QString* canonical) const;
    int setPointer(const Routine* routine);
    int run(bool continuous);
    int stepBack();
    void stop();
    /// What startLine() came to.
    enum class LineRun { Moving, Sliced, Ended };
    /*!
     * Carries out the lines from the program pointer up to the next motion and starts it (Moving); after
     * StatementsPerSlice lines without one it goes on from the event loop (Sliced); Ended at the routine's
     * end or a fault (\a error).
     */
    LineRun startLine(int* error);
    /// The event loop's turn of a sliced run.
    void continueLines();
    /// Takes \a project apart beside the event loop.
    static void discard(Project&& project);
    /// What \a project cannot run, "file:line: reason" each (empty: it loads).
    static QStringList loadProblems(const Project& project);
    /// Refuses the load with \a problems: "project.error" lists them; LoadRefused.
    int refuseLoad(const QStringList& problems);
    int planLine(const QString& text, std::optional<MotionSegment>* segment);
    void step();
    /// "project.hold": one step of the program, held by \a caller's keep-alive.
    int startHold(const void* caller);
    /// "project.alive": \a caller still holds; the code that ended its hold once it is over.
    int holdAlive(const void* caller);
    /// Ends the held step (if one runs) with \a code as the reason its client hears; stops the robot.
    void endHold(int code);
    /// Whether the running hold went without a keep-alive for longer than KeepAliveMs.
    bool holdLapsed() const;
    int startJog(const QJsonValue& param, const void* caller);
    int jogAlive(const void* caller);
    /// Ends the running jog (if any) with \a code as the reason its client hears.
    void endJog(int code);
    void jogStep();
    QJsonValue jogState() const;
    void finishProgram();
    void setState(const QString& state);
    void loadTools();
    Eigen::Isometry3d toolFrame() const;
    QJsonValue posture() const;
    QJsonValue toolset() const;

    Joints m_joints{};
    QString m_state = QStringLiteral("idle");
    // A test run of the project may start at once: manual mode, power on.
    QString m_mode = QStringLiteral("manual");
    QString m_power = QStringLiteral("on");
    QMap<QString, int> m_io;
    QMap<QString, Pose> m_tools;
    QString m_tool = QStringLiteral("tool0");

    QString m_ownProject;
    Project m_project;
    std::optional<Routine> m_routine;
    int m_pointer = 0;
    bool m_continuous = false;

    std::optional<MotionSegment> m_segment;
    bool m_slicing = false;
    int m_withoutMotion = 0;
    QTimer* m_statementSlices = nullptr;
    QString m_loadError;
    QElapsedTimer m_segmentClock;
    QTimer* m_timer = nullptr;
    const void* m_motionOwner = nullptr;

    std::optional<JogMotion> m_jog;
    std::optional<JogRequest> m_lastJog;
    double m_jogTravelled = 0.0;
    QElapsedTimer m_jogClock;
    QTimer* m_keepAlive = nullptr;
    const void* m_jogOwner = nullptr;
    int m_jogEnd = Ok;
    bool m_jogEndUnheard = false;

    bool m_held = false;
    const void* m_holdOwner = nullptr;
    QElapsedTimer m_holdClock; // since the last keep-alive of the hold
    QTimer* m_holdWatch = nullptr;
    int m_holdEnd = Ok;
    bool m_holdEndUnheard = false;

    QJsonArray m_reachTargets;
    QJsonArray m_unreachable;
    int m_reachNext = -1; // -1: no reach check under way
    const void* m_reachCaller = nullptr;
    QTimer* m_reachSlices = nullptr;

    std::unique_ptr<ProjectLoader> m_loader;
    const void* m_reloadCaller = nullptr;
    QTimer* m_reloadSlices = nullptr;
};

} // namespace vsim
