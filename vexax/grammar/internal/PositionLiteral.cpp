/*
 * Writes and reads the two position literals. Writing walks the node's child lists, scales each
 * entry to millimetres or degrees and pads short lists with "0". A Cartesian "rot" with exactly
 * four children is written as given; any other "rot" is first turned into a quaternion by
 * vx::calc. Reading takes the literal's numbers by position from NumberScan and writes them entry
 * by entry with setEntry(). The quaternion passes through a scratch node and is converted back
 * into "rot" angles last.
 */
#include "PositionLiteral.h"

#include "DecimalText.h"
#include "NumberScan.h"

#include <vexax/Calc.h>
#include <vexax/XNode.h>

#include <climits>
#include <cmath>

using vx::Node;

namespace vx::grammar::Internal {

namespace {

const QString Trans = QStringLiteral("trans");
const QString Rot = QStringLiteral("rot");
const QString Conf = QStringLiteral("conf");
const QString External = QStringLiteral("external");
const QString Near = QStringLiteral("near");

// Puts a comma before every entry except the first.
void appendSeparator(QString& out, int i) {
    if (i > 0)
        out += QLatin1Char(',');
}

/// Every child of \a list as a double times \a factor, then "0" up to \a count entries.
void appendDoubles(QString& out, Node* list, int count, double factor) {
    // A list longer than count is written whole; count only sets the minimum.
    const int n = list->cmobjCount();
    for (int i = 0; i < n; ++i) {
        appendSeparator(out, i);
        DecimalText::appendDouble(out, list->c(i)->getDouble(0.0) * factor);
    }
    // Padding continues the index so the commas stay right: "trans" with the single child 0.5
    // gives "500,0,0".
    for (int i = n; i < count; ++i) {
        appendSeparator(out, i);
        out += QLatin1Char('0');
    }
}

void appendIntegers(QString& out, Node* list, int count) {
    const int n = list->cmobjCount();
    for (int i = 0; i < n; ++i) {
        appendSeparator(out, i);
        // Entries go through integerOf(), so 1.6 is written as 2 and the text "2.5" as 0.
        DecimalText::appendInteger(out, integerOf(list->c(i)->get()));
    }
    for (int i = n; i < count; ++i) {
        appendSeparator(out, i);
        out += QLatin1Char('0');
    }
}

/// Sets entry \a i of \a list, which already has the entries before it. Other entries stay as they are.
void setEntry(Node* list, int i, const QVariant& value, QObject* changer) {
    // A list for which isEmptyMobj() holds is left as it is.
    if (list->isEmptyMobj())
        return;
    if (i < list->cmobjCount()) {
        list->c(i)->set(changer, value);
        return;
    }
    // Entries carry no names of their own: a node that has to grow becomes a list node.
    if (!list->isList())
        list->setList(true);
    // The loop appends unnamed entries until index i exists. It stops if an append returns a node
    // for which isEmptyMobj() holds, and that node is then the one set. The readers fill indexes
    // in order, so normally one append is enough.
    Node* entry = list->append(changer, QString());
    while (entry->indexInPmobj() < i && !entry->isEmptyMobj())
        entry = list->append(changer, QString());
    entry->set(changer, value);
}

} // namespace

int integerOf(const QVariant& value) {
    // An invalid QVariant reads as 0.
    if (!value.isValid())
        return 0;
    // The half-unit margin lets 2147483647.4 round to INT_MAX. NaN fails both comparisons and
    // gives 0.
    const int type = value.userType();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = value.toDouble();
        // Outside this range the rounded value is no int (and converting it would be undefined).
        if (!(d > double(INT_MIN) - 0.5 && d < double(INT_MAX) + 0.5))
            return 0;
        return qRound(d);
    }
    bool ok = false;
    // Any non-floating value goes through toLongLong: "2.5" fails and "3000000000" is out of int
    // range, so both give 0.
    const qlonglong n = value.toLongLong(&ok);
    return ok && n >= INT_MIN && n <= INT_MAX ? int(n) : 0;
}

QString cartesianLiteral(Node* node) {
    QString out;
    out.reserve(128);
    out += QLatin1String("p:{{");
    // Metres to millimetres: 0.1 becomes "100".
    appendDoubles(out, node->c(Trans), 3, MetreToMillimetre);
    out += QLatin1String("},{");
    Node* rot = node->c(Rot);
    // Exactly four children are taken as the quaternion w, qx, qy, qz and written without scaling.
    if (rot->cmobjCount() == 4) {
        appendDoubles(out, rot, 4, 1.0);
    } else {
        // Three angles (or anything else: missing angles read as 0) turned into the quaternion.
        Node quaternion;
        // The quaternion is built in a temporary node, so "rot" itself is not changed by writing.
        vx::calc::rot2Quaternion(rot, &quaternion);
        appendDoubles(out, &quaternion, 4, 1.0);
    }
    out += QLatin1String("}}{cfg ");
    appendIntegers(out, node->c(Conf), 4);
    out += QLatin1String("}{EJ ");
    // External axes are always converted from radians to degrees.
    appendDoubles(out, node->c(External), 6, RadianToDegree);
    out += QLatin1Char('}');
    return out;
}

QString jointLiteral(Node* node) {
    QString out;
    out.reserve(96);
    out += QLatin1String("j:{");
    appendDoubles(out, node->c(Near), 6, RadianToDegree);
    out += QLatin1String("}{EJ ");
    appendDoubles(out, node->c(External), 6, RadianToDegree);
    out += QLatin1Char('}');
    return out;
}

void readCartesianLiteral(const QString& text, Node* node, QObject* changer) {
    // 17 numbers: translation 0-2, quaternion 3-6, configuration 7-10, external axes 11-16.
    // Missing ones read as 0.
    const NumberScan numbers(text, 17);
    Node* trans = vx::createNodeAt(node, Trans);
    // Millimetres to metres: "500" becomes 0.5.
    for (int i = 0; i < 3; ++i)
        setEntry(trans, i, numbers.toDouble(i) * MillimetreToMetre, changer);
    Node quaternion;
    for (int i = 0; i < 4; ++i)
        setEntry(&quaternion, i, numbers.toDouble(3 + i), changer);
    Node* conf = vx::createNodeAt(node, Conf);
    // Configuration entries are read as integers, so a number with a fraction, even "1.0", reads
    // as 0.
    for (int i = 0; i < 4; ++i)
        setEntry(conf, i, numbers.toInt(7 + i), changer);
    Node* external = vx::createNodeAt(node, External);
    for (int i = 0; i < 6; ++i)
        setEntry(external, i, numbers.toDouble(11 + i) * DegreeToRadian, changer);
    // The conversion to angles comes last, after all four quaternion numbers are in the scratch
    // node.
    vx::calc::quaternion2Rot(&quaternion, vx::createNodeAt(node, Rot));
}

void readJointLiteral(const QString& text, Node* node, QObject* changer) {
    // 12 numbers: six "near" angles, then six external axes, all converted from degrees to
    // radians.
    const NumberScan numbers(text, 12);
    Node* nearList = vx::createNodeAt(node, Near);
    for (int i = 0; i < 6; ++i)
        setEntry(nearList, i, numbers.toDouble(i) * DegreeToRadian, changer);
    Node* external = vx::createNodeAt(node, External);
    for (int i = 0; i < 6; ++i)
        setEntry(external, i, numbers.toDouble(6 + i) * DegreeToRadian, changer);
}

} // namespace vx::grammar::Internal
