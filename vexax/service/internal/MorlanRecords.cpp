/*
 * Packs and unpacks the fixed-size little-endian records of the morlan controller. routine() and
 * doubles() build request bytes. postureToNode() decodes a posture answer into named child nodes
 * through setIndexed(), and readDoubles() reads doubles from an answer without reading past its
 * end.
 */
#include "MorlanRecords.h"

#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>

namespace vx::Internal::MorlanRecords {

namespace {

constexpr double MillimetresPerMetre = 1000.0;
constexpr double ExternalEpsilon = 1e-6;

double doubleAt(const char* bytes, int offset) {
    return qFromLittleEndian<double>(bytes + offset);
}

qint32 intAt(const char* bytes, int offset) {
    return qFromLittleEndian<qint32>(bytes + offset);
}

/// Copies \a text into the zero-filled \a record at \a offset, leaving room for the terminating zero within
/// \a field bytes.
void putText(QByteArray& record, int offset, int field, const QByteArray& text) {
    // For example, the path field is 121 bytes (125 minus 4): a 200-byte path is cut to 120 bytes
    // and the 121st byte stays zero from the fill.
    const int length = qMin(text.size(), field - 1);
    std::memcpy(record.data() + offset, text.constData(), size_t(length));
}

} // namespace

QByteArray routine(int taskId, const QByteArray& path, const QByteArray& func) {
    QByteArray record(RoutineSize, '\0');
    qToLittleEndian<qint32>(taskId, record.data());
    // Field widths come from the offsets: path 121 bytes, function name 43 bytes (168 minus 125).
    putText(record, RoutinePathOffset, RoutineFuncOffset - RoutinePathOffset, path);
    putText(record, RoutineFuncOffset, RoutineSize - RoutineFuncOffset, func);
    return record;
}

void postureToNode(QObject* changer, const QByteArray& data, vx::Node* out) {
    std::array<char, PostureSize> record{};
    // A short answer keeps the identity rotation.
    const double one = qToLittleEndian(1.0);
    // The identity w = 1 is written before the answer is copied over it, so it survives only when
    // the answer ends before the rotation offset 148.
    std::memcpy(record.data() + PostureRotOffset, &one, sizeof(one));
    // Bytes past PostureSize are ignored; a 100-byte answer fills near and external and leaves
    // trans and conf at zero.
    std::memcpy(record.data(), data.constData(), size_t(qMin(data.size(), PostureSize)));
    const char* bytes = record.data();

    auto doublesAt = [bytes](int offset, int count, double scale) {
        QVector<QVariant> values;
        for (int i = 0; i < count; ++i)
            values.append(doubleAt(bytes, offset + i * int(sizeof(double))) * scale);
        return values;
    };

    setIndexed(changer, out, QStringLiteral("near"), doublesAt(PostureNearOffset, 6, 1.0));

    const QVector<QVariant> external = doublesAt(PostureExternalOffset, 6, 1.0);
    bool moved = false;
    for (const QVariant& value : external)
        moved = moved || std::fabs(value.toDouble()) > ExternalEpsilon;
    if (moved)
        setIndexed(changer, out, QStringLiteral("external"), external);
    else
        out->remove(changer, QStringLiteral("external"));

    setIndexed(changer, out, QStringLiteral("trans"),
               doublesAt(PostureTransOffset, 3, 1.0 / MillimetresPerMetre));
    setIndexed(changer, out, QStringLiteral("rot"), doublesAt(PostureRotOffset, 4, 1.0));

    QVector<QVariant> conf;
    for (int i = 0; i < 4; ++i)
        conf.append(int(intAt(bytes, PostureConfOffset + i * int(sizeof(qint32)))));
    setIndexed(changer, out, QStringLiteral("conf"), conf);
}

QByteArray doubles(const QVector<double>& values) {
    QByteArray bytes;
    bytes.reserve(values.size() * int(sizeof(double)));
    for (double value : values) {
        const double little = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char*>(&little), int(sizeof(little)));
    }
    return bytes;
}

QVector<double> readDoubles(const QByteArray& data, int count, int offset) {
    QVector<double> values(count, 0.0);
    for (int i = 0; i < count; ++i) {
        const int at = offset + i * int(sizeof(double));
        // Stops at the first double that would run past the data; it and the ones after it keep 0.
        // For example, 20 bytes and a count of 3 give two read values and one 0.
        if (at < 0 || at + int(sizeof(double)) > data.size())
            break;
        values[i] = doubleAt(data.constData(), at);
    }
    return values;
}

void setIndexed(QObject* changer, vx::Node* out, const QString& name, const QVector<QVariant>& values) {
    if (!out->hasCmobj(name))
        out->insert(changer, name, true);
    vx::Node* node = out->c(name);
    // Children beyond values.size() are kept as they are; only indices 0 to size minus 1 are
    // written.
    for (int i = 0; i < values.size(); ++i) {
        vx::Node* child = node->c(i);
        if (child->isEmptyMobj())
            child = node->append(changer, vx::Node::mIndex(i));
        child->set(changer, values.at(i));
    }
}

} // namespace vx::Internal::MorlanRecords
