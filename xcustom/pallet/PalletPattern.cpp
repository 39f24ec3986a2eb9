/*
 * Converts a pallet pattern between the block's parameter node and a value, derives every slot's
 * position from the taught corners, checks the pattern and writes it as controller program text.
 * fromParam() and store() mirror one node layout. slotAt(), the steps and up() feed offset(),
 * which gives each slot's place relative to the origin. problems() gates programText(), which
 * declares the origin and counter through the controller grammar and adds a slot table and two
 * routines.
 */
#include <xcustom/PalletPattern.h>

#include <vexax/Grammar.h>

#include <cmath>

using vx::Node;

namespace {

const QString Corners = QStringLiteral("corners");
// Indexed by the Corner enum, so this order must match Origin, RowEnd, ColumnEnd, Check.
const char* const CornerNames[PalletPattern::CornerCount] = {"origin", "row", "column", "check"};
/// Corners closer than this are one point.
constexpr double SamePoint = 0.001;
constexpr double Pi = 3.14159265358979323846;

// Reads the first three children by position as x, y, z.
Eigen::Vector3d vectorOf(const Node* node) {
    return {node->c(0)->getDouble(), node->c(1)->getDouble(), node->c(2)->getDouble()};
}

// When the child does not exist yet, c() hands back an empty node, so the child is created first
// and fetched again. The child is then cleared and refilled as a list "#0", "#1", … so no entries
// from a longer earlier list remain.
void setList(Node* parent, QObject* changer, const QString& name, const QList<double>& values) {
    Node* list = parent->c(name);
    if (list->isEmptyMobj()) {
        parent->set(changer, name, QVariant(), true);
        list = parent->c(name);
    }
    list->clear(changer, false, true);
    list->setList(true);
    for (int i = 0; i < values.size(); ++i)
        list->set(changer, QStringLiteral("#%1").arg(i), values.at(i), true);
}

QList<double> listOf(const Eigen::Vector3d& v) {
    return {v.x(), v.y(), v.z()};
}

/// Millimetres as the program writes them: at most three decimals, no trailing zeros.
QString millimetres(double metres) {
    // Rounds to three decimals, then trims: 0.05 m gives "50.000", then "50." and then "50"; a
    // tiny negative value gives "-0.000", which trims to "-0" and is written as "0".
    QString text = QString::number(metres * 1000.0, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// For example (0.05, 0, -0.0125) m becomes "[50,0,-12.5]".
QString triple(const Eigen::Vector3d& v) {
    return QStringLiteral("[%1,%2,%3]").arg(millimetres(v.x()), millimetres(v.y()), millimetres(v.z()));
}

/// One declaration through the controller language's own grammar.
QString compiled(Node* entry, QString* error) {
    // Empty output or any error value counts as failure; error then takes the grammar's message,
    // which may itself be empty.
    Node err;
    const QString text = vx::grammar::compile(entry, &err);
    if (text.isEmpty() || err.hasValue()) {
        *error = err.getString();
        return QString();
    }
    return text;
}

} // namespace

// A corner counts as taught only when its "trans" has exactly three numbers; an untaught corner
// keeps its zero vector. The rotation and joints are read from the origin either way.
PalletPattern PalletPattern::fromParam(const Node* param) {
    PalletPattern p;
    p.rows = param->c(QStringLiteral("rows"))->getInt();
    p.columns = param->c(QStringLiteral("columns"))->getInt();
    p.layers = param->c(QStringLiteral("layers"))->getInt();
    p.layerHeight = param->c(QStringLiteral("layer_height"))->getDouble();
    p.approach = param->c(QStringLiteral("approach"))->getDouble();
    p.order = param->c(QStringLiteral("order"))->getString() == QLatin1String("column") ? Order::ColumnFirst
                                                                                        : Order::RowFirst;
    p.speed = param->c(QStringLiteral("speed"))->getInt();
    const Node* corners = param->c(Corners);
    for (int i = 0; i < CornerCount; ++i) {
        const Node* trans = corners->c(QLatin1String(CornerNames[i]))->c(QStringLiteral("trans"));
        p.taught[i] = trans->cmobjs().size() == 3;
        if (p.taught[i])
            p.corner[i] = vectorOf(trans);
    }
    const Node* origin = corners->c(QLatin1String(CornerNames[Origin]));
    p.rotation = vectorOf(origin->c(QStringLiteral("rot")));
    for (const Node* joint : origin->c(QStringLiteral("near"))->cmobjs())
        p.near.append(joint->getDouble());
    return p;
}

// Corners are removed and rebuilt, so a corner no longer taught disappears from the node. Only the
// origin carries "rot" and "near".
void PalletPattern::store(Node* param, QObject* changer) const {
    param->set(changer, QStringLiteral("rows"), rows, true);
    param->set(changer, QStringLiteral("columns"), columns, true);
    param->set(changer, QStringLiteral("layers"), layers, true);
    param->set(changer, QStringLiteral("layer_height"), layerHeight, true);
    param->set(changer, QStringLiteral("approach"), approach, true);
    param->set(changer, QStringLiteral("order"),
               order == Order::ColumnFirst ? QStringLiteral("column") : QStringLiteral("row"), true);
    param->set(changer, QStringLiteral("speed"), speed, true);
    param->remove(changer, Corners);
    param->set(changer, Corners, QVariant(), true);
    Node* corners = param->c(Corners);
    for (int i = 0; i < CornerCount; ++i) {
        if (!taught[i])
            continue;
        const QString name = QLatin1String(CornerNames[i]);
        corners->set(changer, name, QVariant(), true);
        Node* node = corners->c(name);
        setList(node, changer, QStringLiteral("trans"), listOf(corner[i]));
        if (i == Origin) {
            setList(node, changer, QStringLiteral("rot"), listOf(rotation));
            setList(node, changer, QStringLiteral("near"), near);
        }
    }
}

// With 2 rows and 3 columns, row first, k = 5 gives index 4: layer 0, row 1, column 1; k = 7 gives
// layer 1, row 0, column 0. Column first, k = 5 gives column 2, row 0. A k below 1 reads as slot
// 1, and qMax keeps zero counts from dividing by zero.
PalletPattern::Slot PalletPattern::slotAt(int k) const {
    Slot slot;
    const int perLayer = qMax(1, rows * columns);
    const int index = qMax(0, k - 1);
    slot.layer = index / perLayer;
    const int inLayer = index % perLayer;
    if (order == Order::RowFirst) {
        slot.row = inLayer / qMax(1, columns);
        slot.column = inLayer % qMax(1, columns);
    } else {
        slot.column = inLayer / qMax(1, rows);
        slot.row = inLayer % qMax(1, rows);
    }
    return slot;
}

// Inverse of slotAt() for slots in range: row 1, column 1, layer 0 with 3 columns, row first,
// gives 1*3 + 1 + 1 = 5.
int PalletPattern::slotNumber(const Slot& slot) const {
    const int inLayer =
        order == Order::RowFirst ? slot.row * columns + slot.column : slot.column * rows + slot.row;
    return slot.layer * rows * columns + inLayer + 1;
}

// Columns run along the first row, so the row end's distance is split over columns - 1 gaps: 0.2 m
// with 3 columns gives 0.1 m per column.
Eigen::Vector3d PalletPattern::columnStep() const {
    return columns > 1 ? Eigen::Vector3d((corner[RowEnd] - corner[Origin]) / (columns - 1))
                       : Eigen::Vector3d::Zero();
}

Eigen::Vector3d PalletPattern::rowStep() const {
    return rows > 1 ? Eigen::Vector3d((corner[ColumnEnd] - corner[Origin]) / (rows - 1))
                    : Eigen::Vector3d::Zero();
}

// With a grid, the normal is the cross product of the first row and the first column. With a
// single line, +Z minus its part along the line is used: a line along (1,0,1) gives (0,0,1) -
// 0.5*(1,0,1) = (-0.5,0,0.5). A single slot, or a line along Z, leaves a zero or tiny vector and
// falls back to +Z.
Eigen::Vector3d PalletPattern::up() const {
    const Eigen::Vector3d along = corner[RowEnd] - corner[Origin];
    const Eigen::Vector3d across = corner[ColumnEnd] - corner[Origin];
    Eigen::Vector3d normal = Eigen::Vector3d::UnitZ();
    if (columns > 1 && rows > 1)
        normal = along.cross(across);
    else if (columns > 1 || rows > 1) {
        // One row or column: the normal of the line that lies closest to the base's Z.
        const Eigen::Vector3d line = columns > 1 ? along : across;
        normal = Eigen::Vector3d::UnitZ() - line.dot(Eigen::Vector3d::UnitZ()) / line.squaredNorm() * line;
    }
    if (normal.norm() < 1e-12)
        return Eigen::Vector3d::UnitZ();
    normal.normalize();
    // Flipped only when pointing down, so the result never has a negative Z.
    return normal.z() < 0 ? Eigen::Vector3d(-normal) : normal;
}

Eigen::Vector3d PalletPattern::offset(int k) const {
    const Slot slot = slotAt(k);
    return slot.column * columnStep() + slot.row * rowStep() + slot.layer * layerHeight * up();
}

bool PalletPattern::needs(Corner which) const {
    switch (which) {
    case Origin:
        return true;
    case RowEnd:
        return columns > 1;
    case ColumnEnd:
        return rows > 1;
    case Check:
        return rows > 1 && columns > 1;
    case CornerCount:
        break;
    }
    return false;
}

// Runs in three stages and returns after any stage that found something, so corner checks never
// run on bad counts and geometry is never checked with untaught corners.
QStringList PalletPattern::problems() const {
    QStringList found;
    auto countProblem = [&](int count, const char* sentence) {
        if (count < 1 || count > MaxCount)
            found.append(tr(sentence).arg(MaxCount));
    };
    countProblem(rows, QT_TR_NOOP("The number of rows must be between 1 and %1."));
    countProblem(columns, QT_TR_NOOP("The number of columns must be between 1 and %1."));
    countProblem(layers, QT_TR_NOOP("The number of layers must be between 1 and %1."));
    // Finite, too: an infinite height would put every slot above the first layer at nan.
    if (layers > 1 && !(layerHeight > 0 && std::isfinite(layerHeight)))
        found.append(tr("A pallet of several layers needs a layer height above 0 mm."));
    if (!(approach > 0 && std::isfinite(approach)))
        found.append(tr("The approach height must be above 0 mm."));
    if (speed < 1)
        found.append(tr("The speed must be at least 1 mm/s."));
    if (!found.isEmpty())
        return found;
    // Indexed by Corner, like CornerNames.
    const QString teach[CornerCount] = {tr("Teach the origin."), tr("Teach the end of the first row."),
                                        tr("Teach the end of the first column."),
                                        tr("Teach the far corner.")};
    for (int i = 0; i < CornerCount; ++i) {
        if (needs(Corner(i)) && !taught[i])
            found.append(teach[i]);
    }
    if (!found.isEmpty())
        return found;
    const Eigen::Vector3d along = corner[RowEnd] - corner[Origin];
    const Eigen::Vector3d across = corner[ColumnEnd] - corner[Origin];
    if (needs(RowEnd) && along.norm() < SamePoint)
        found.append(tr("The end of the first row is where the origin is."));
    if (needs(ColumnEnd) && across.norm() < SamePoint)
        found.append(tr("The end of the first column is where the origin is."));
    if (!found.isEmpty() || !needs(Check))
        return found;
    // The cosine is clamped because rounding can push it slightly past ±1, where acos gives NaN.
    const double angle =
        std::acos(qBound(-1.0, along.normalized().dot(across.normalized()), 1.0)) * 180.0 / Pi;
    if (std::fabs(angle - 90.0) > MaxSkewDegrees)
        found.append(tr("The corners are not square: the first row and the first column meet at %1° (at most "
                        "%2° from a right angle).")
                         .arg(angle, 0, 'f', 1)
                         .arg(MaxSkewDegrees, 0, 'g', 3));
    // Three square corners predict the far corner at row end + column vector; the gap is the
    // measured corner's distance from that.
    const double gap = (corner[Check] - (corner[RowEnd] + across)).norm();
    if (gap > MaxCornerGap)
        found.append(
            tr("The far corner lies %1 mm from where the other three corners put it (at most %2 mm).")
                .arg(gap * 1000.0, 0, 'f', 1)
                .arg(MaxCornerGap * 1000.0, 0, 'g', 3));
    return found;
}

QString PalletPattern::describe(int k) const {
    const Slot slot = slotAt(k);
    return tr("slot %1 (row %2, column %3, layer %4)")
        .arg(k)
        .arg(slot.row + 1)
        .arg(slot.column + 1)
        .arg(slot.layer + 1);
}

// For name "p1" the declarations are p1_o, p1_slot, p1_up and p1_k, and the routines are p1_place
// and p1_fill.
QString PalletPattern::programText(const QString& name, QString* error) const {
    const QStringList found = problems();
    if (!found.isEmpty()) {
        *error = found.join(QLatin1Char(' '));
        return QString();
    }
    const int count = slotCount();
    const QString origin = name + QStringLiteral("_o");
    const QString slotData = name + QStringLiteral("_slot");
    const QString lift = name + QStringLiteral("_up");
    const QString k = counterName(name);

    Node point(origin);
    point.set(nullptr, QStringLiteral("type"), QStringLiteral("cart"), true);
    point.set(nullptr, QStringLiteral("define.name"), origin, true);
    point.set(nullptr, QStringLiteral("tag"), QStringLiteral("origin of the pallet %1").arg(name), true);
    setList(&point, nullptr, QStringLiteral("trans"), listOf(corner[Origin]));
    setList(&point, nullptr, QStringLiteral("rot"), listOf(rotation));
    // Without exactly six joints, six zeros are written so the declaration stays complete.
    setList(&point, nullptr, QStringLiteral("near"),
            near.size() == 6 ? near : QList<double>{0, 0, 0, 0, 0, 0});
    Node counter(k);
    counter.set(nullptr, QStringLiteral("type"), QStringLiteral("int"), true);
    counter.set(nullptr, QStringLiteral("define.name"), k, true);
    // PERS: the count is the controller's and outlives a reload (a build, a move-to), so a half-filled
    // pallet fills on from its next slot instead of placing onto a part already there.
    counter.set(nullptr, QStringLiteral("define.storage"), QStringLiteral("PERS"), true);
    counter.set(nullptr, QStringLiteral("value"), QStringLiteral("1"), true);
    counter.set(nullptr, QStringLiteral("tag"), QStringLiteral("next slot of the pallet %1").arg(name), true);
    QString reason;
    const QString originText = compiled(&point, &reason);
    // The counter is compiled only when the origin was, so reason keeps the first failure.
    const QString counterText = originText.isEmpty() ? QString() : compiled(&counter, &reason);
    if (counterText.isEmpty()) {
        *error =
            reason.isEmpty() ? tr("The controller language cannot declare the pallet %1.").arg(name) : reason;
        return QString();
    }

    // Row i-1 of the slot table holds offset(i) in millimetres; the program indexes it with the
    // counter from 1.
    QStringList offsets;
    offsets.reserve(count);
    for (int i = 1; i <= count; ++i)
        offsets.append(triple(offset(i)));
    // Program text is the controller's, in one language whatever the window's.
    QString text = QStringLiteral("// pallet %1: %2 rows, %3 columns, %4 layers\n")
                       .arg(name)
                       .arg(rows)
                       .arg(columns)
                       .arg(layers);
    text += originText + counterText;
    text += QStringLiteral("GLOBAL CONST double %1{%2,3} = [%3]\n")
                .arg(slotData)
                .arg(count)
                .arg(offsets.join(QLatin1Char(',')));
    // The lift is the approach height along up(), for example 0.1 m straight up giving [0,0,100].
    text += QStringLiteral("GLOBAL CONST double %1{3} = %2\n").arg(lift, triple(up() * approach));

    // Above the slot, down onto it, back up: the travel at the pallet's speed, the last bit slower.
    auto target = [&](bool above) -> QString {
        QString t = QStringLiteral("Offs(%1").arg(origin);
        for (int axis = 1; axis <= 3; ++axis) {
            t += QStringLiteral(", %1{%2,%3}").arg(slotData, k).arg(axis);
            if (above)
                t += QStringLiteral(" + %1{%2}").arg(lift).arg(axis);
        }
        return t + QLatin1Char(')');
    };
    // Integer fifth, at least 1: 500 gives 100, 3 gives 1.
    const QString slow = QString::number(qMax(1, speed / 5));
    QString body;
    // A stored counter outside 1..count restarts at slot 1 before anything moves.
    body += QStringLiteral("IF %1 < 1 %1 := 1\n").arg(k);
    body += QStringLiteral("IF %1 > %2 %1 := 1\n").arg(k).arg(count);
    body += QStringLiteral("MoveJ %1, v%2, z10, tool0, wobj0\n").arg(target(true)).arg(speed);
    body += QStringLiteral("MoveL %1, v%2, fine, tool0, wobj0\n").arg(target(false), slow);
    body += QStringLiteral("MoveL %1, v%2, z10, tool0, wobj0\n").arg(target(true), slow);
    body += QStringLiteral("Incr %1\n").arg(k);
    // After the last slot the counter wraps to 1, so the next placement starts a new pallet.
    body += QStringLiteral("IF %1 > %2 %1 := 1\n").arg(k).arg(count);
    text += QStringLiteral("GLOBAL PROC %1_place()\n").arg(name) + body + QStringLiteral("ENDPROC\n");
    // Repeats the body while the counter is above 1; the wrap after the last slot ends the loop,
    // so a pallet started midway fills only its remaining slots, and a one-slot pallet places
    // once.
    text += QStringLiteral("GLOBAL PROC %1_fill()\n%1_next:\n").arg(name) + body +
            QStringLiteral("IF %1 > 1 GOTO %2_next\nENDPROC\n").arg(k, name);
    return text;
}
