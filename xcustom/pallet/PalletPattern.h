#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <Eigen/Geometry>

/*!
 * The slots of a pallet: rows x columns x layers, laid out from three taught corners of its bottom layer,
 * the origin (first row, first column), the end of the first row (first row, last column) and the end of the
 * first column (last row, first column). A fourth taught corner, the far one, checks that the three are
 * square. Layers stack along the pallet's normal (the side that faces up), a layer height apart; the
 * robot comes to each slot from the approach height above it.
 *
 * Positions are metres in the robot's base frame, rotations radians (R = Rz * Ry * Rx), as a taught point
 * stores them. Slots count from 1 in the order the pallet is filled: along the first row first (row first)
 * or down the first column first (column first), layer by layer from the bottom.
 *
 * It lives in the block's "param": "rows", "columns", "layers", "layer_height", "approach", "order" ("row" or
 * "column"), "speed" and "corners" ("origin" with "trans", "rot" and "near"; "row", "column", "check" with
 * "trans").
 */
class XCUSTOM_EXPORT PalletPattern {
    Q_DECLARE_TR_FUNCTIONS(PalletPattern)
public:
    enum class Order { RowFirst, ColumnFirst };
    enum Corner { Origin, RowEnd, ColumnEnd, Check, CornerCount };

    /// How far the row and the column may be from a right angle.
    static constexpr double MaxSkewDegrees = 2.0;
    /// How far the far corner may lie from where the other three put it (metres).
    static constexpr double MaxCornerGap = 0.005;
    /// The most rows, columns or layers.
    static constexpr int MaxCount = 50;

    struct Slot {
        int row = 0;    // from 0
        int column = 0; // from 0
        int layer = 0;  // from 0, the bottom one
    };

    /// The pattern stored in \a param (what is missing reads as 0 and not taught).
    static PalletPattern fromParam(const vx::Node* param);
    /// Writes the pattern into \a param.
    void store(vx::Node* param, QObject* changer) const;

    int rows = 2;
    int columns = 3;
    int layers = 2;
    double layerHeight = 0.05;
    double approach = 0.1;
    Order order = Order::RowFirst;
    /// Speed of the travel to the slot in millimetres per second (the approach and retreat go at a fifth).
    int speed = 500;

    Eigen::Vector3d corner[CornerCount] = {};
    bool taught[CornerCount] = {};
    /// The origin's orientation: every slot is placed in it.
    Eigen::Vector3d rotation = Eigen::Vector3d::Zero();
    /// The origin's joints, the robot's posture there.
    QList<double> near;

    int slotCount() const { return rows * columns * layers; }
    /// Where slot \a k (from 1) is in the pattern.
    Slot slotAt(int k) const;
    /// The slot number (from 1) of a place in the pattern.
    int slotNumber(const Slot& slot) const;
    /// The step from one column to the next and from one row to the next.
    Eigen::Vector3d columnStep() const;
    Eigen::Vector3d rowStep() const;
    /// The unit normal of the pallet that points up (towards +Z of the base; +Z itself for a single slot).
    Eigen::Vector3d up() const;
    /// Slot \a k relative to the origin.
    Eigen::Vector3d offset(int k) const;
    /// Slot \a k in the base frame.
    Eigen::Vector3d position(int k) const { return corner[Origin] + offset(k); }

    /// Which corners this pattern needs taught: the row end with two columns or more, and so on.
    bool needs(Corner which) const;
    /// Why the pattern cannot be used (counts, corners missing, not square, far corner off); empty when it
    /// can. One sentence per problem.
    QStringList problems() const;
    /// The words for slot \a k: "slot 7 (row 1, column 2, layer 2)".
    QString describe(int k) const;

    /// The program names of the pallet \a name: the counter, the slot data, the routines.
    static QString counterName(const QString& name) { return name + QStringLiteral("_k"); }
    /*!
     * The pallet's program text: its origin, slots and approach as data, the counter (from 1), and two
     * routines: "<name>_place" brings a part to the slot the counter names and counts on (back to 1 after
     * the last); "<name>_fill" does so until the pallet is full. Empty with \a error set when the pattern has
     * problems or the program language cannot write the data.
     */
    QString programText(const QString& name, QString* error) const;
};
