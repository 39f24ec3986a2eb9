// The declaration grammar against raw Qt baselines, measured side by side in one run: writing 100 000
// Cartesian points as declaration lines, and reading the lines back.
#include "BenchTiming.h"

#include <vexa/core/ModuleObject.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using vx::Node;

namespace {

constexpr int PointCount = 100000;
const QString Pattern = QStringLiteral("((?:[-\\+]?\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][-\\+]?\\d+)?)");

/// The numbers of one point as they appear in its literal: millimetres, quaternion, conf, degrees.
struct PlainPoint {
    QString name;
    // Millimetres here, while the node built from this point holds metres.
    double trans[3];
    double quaternion[4];
    int conf[4];
    // Degrees here, while the node holds radians.
    double external[6];
};

// Appends a child named name, marked as a list, with one unnamed child per value in the given
// order.
void setList(Node* parent, const QString& name, const std::vector<QVariant>& values) {
    Node* list = parent->append(nullptr, name);
    list->setList(true);
    for (const QVariant& v : values)
        list->append(nullptr, QString())->set(nullptr, v);
}

/// Points as the dashboard keeps them: taught positions with a quaternion from the controller.
std::vector<std::unique_ptr<Node>> makePoints(std::vector<PlainPoint>* plain) {
    // A fixed seed, so every run makes the same points and therefore the same lines.
    QRandomGenerator random(6);
    std::vector<std::unique_ptr<Node>> points;
    points.reserve(PointCount);
    plain->reserve(PointCount);
    for (int i = 0; i < PointCount; ++i) {
        PlainPoint p;
        p.name = QStringLiteral("p%1").arg(i);
        // (g - 0.5) * 2000000 lies in [-1000000, 1000000), so after rounding and dividing by 1000
        // each coordinate is within ±1000 mm; g = 0.75 gives 500.000 mm.
        for (double& t : p.trans)
            t = std::round((random.generateDouble() - 0.5) * 2000000.0) / 1000.0; // micrometre steps, in mm
        // A rotation by angle a about the axis (cos b, sin b, 0), so w² + x² + y² = 1 and the
        // quaternion has unit length with z = 0.
        const double a = random.generateDouble() * M_PI, b = random.generateDouble() - 0.5;
        const double w = std::cos(a / 2), x = std::sin(a / 2) * std::cos(b),
                     y = std::sin(a / 2) * std::sin(b);
        p.quaternion[0] = w;
        p.quaternion[1] = x;
        p.quaternion[2] = y;
        p.quaternion[3] = 0.0;
        for (int& c : p.conf)
            c = random.bounded(-2, 3);
        for (double& e : p.external)
            e = 0.0;
        // Only the first external axis is set: 0 to 360 degrees in steps of 0.01.
        p.external[0] = std::round(random.generateDouble() * 36000.0) / 100.0;

        auto node = std::make_unique<Node>(p.name);
        node->append(nullptr, QStringLiteral("type"))->set(nullptr, QStringLiteral("cart"));
        node->append(nullptr, QStringLiteral("define"))
            ->append(nullptr, QStringLiteral("name"))
            ->set(nullptr, p.name);
        // Divided by 1000 so the node holds metres; 500.000 mm becomes 0.5.
        setList(node.get(), QStringLiteral("trans"),
                {p.trans[0] / 1000.0, p.trans[1] / 1000.0, p.trans[2] / 1000.0});
        setList(node.get(), QStringLiteral("rot"), {w, x, y, 0.0});
        setList(node.get(), QStringLiteral("conf"), {p.conf[0], p.conf[1], p.conf[2], p.conf[3]});
        std::vector<QVariant> external;
        for (double e : p.external)
            external.emplace_back(e * M_PI / 180.0);
        setList(node.get(), QStringLiteral("external"), external);
        points.push_back(std::move(node));
        plain->push_back(p);
    }
    return points;
}

template <typename Number>
void appendNumbers(QString& out, const Number* values, int n, char format, int precision) {
    for (int i = 0; i < n; ++i) {
        if (i)
            out += QLatin1Char(',');
        // The int branch ignores format and precision; if constexpr keeps the floating overload of
        // QString::number from being instantiated for int.
        if constexpr (std::is_same_v<Number, int>)
            out += QString::number(values[i]);
        else
            out += QString::number(values[i], format, precision);
    }
}

/// The same layout written by hand from numbers already in the literal's units.
QString handWritten(const PlainPoint& p, char format, int precision) {
    // Fixed text and the name joined in one expression, then the four groups of numbers appended
    // in the order trans, quaternion, conf, external.
    QString line = QLatin1String("GLOBAL VAR robtarget ") % p.name % QLatin1String(" = p:{{");
    appendNumbers(line, p.trans, 3, format, precision);
    line += QLatin1String("},{");
    appendNumbers(line, p.quaternion, 4, format, precision);
    line += QLatin1String("}}{cfg ");
    appendNumbers(line, p.conf, 4, format, precision);
    line += QLatin1String("}{EJ ");
    appendNumbers(line, p.external, 6, format, precision);
    line += QLatin1String("}\n");
    return line;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    MorlanGrammar grammar;
    vx::grammar::setActiveGrammar(&grammar);

    std::vector<PlainPoint> plain;
    const auto points = makePoints(&plain);

    // ---- compile ------------------------------------------------------------------------------
    QStringList lines;
    const double compileMs = bench::timeIt([&] {
        lines.clear();
        lines.reserve(PointCount);
        for (const auto& point : points)
            lines.append(vx::grammar::compile(point.get()));
    });
    QStringList raw;
    // The baseline writes the same layout from numbers already in their units, so the ratio shows
    // what the grammar adds beyond formatting; ('g', 6) is QString::number's default, ('f', 12) a
    // fixed twelve decimals.
    auto rawRun = [&](char format, int precision) {
        return bench::timeIt([&] {
            raw.clear();
            raw.reserve(PointCount);
            for (const PlainPoint& p : plain)
                raw.append(handWritten(p, format, precision));
        });
    };
    const double rawDefaultMs = rawRun('g', 6);
    const double rawFixedMs = rawRun('f', 12);
    std::printf("sample line: %s", qPrintable(lines.first()));
    std::printf("compile %d points:            %8.1f ms\n", PointCount, compileMs);
    std::printf("  raw QString::number (default):%8.1f ms  ratio %.2f\n", rawDefaultMs,
                compileMs / rawDefaultMs);
    std::printf("  raw QString::number ('f', 12):%8.1f ms  ratio %.2f\n", rawFixedMs, compileMs / rawFixedMs);

    // ---- decompile ----------------------------------------------------------------------------
    const QString text = lines.join(QString());
    const QRegularExpression pattern(Pattern);
    long matched = 0;
    const double matchMs = bench::timeIt([&] {
        // Reset inside the timed work, so the count printed is that of one pass, not of all runs.
        matched = 0;
        auto it = pattern.globalMatch(text);
        while (it.hasNext())
            matched += it.next().capturedLength(1) > 0;
    });
    const double intoPointsMs = bench::timeIt([&] {
        // Reads each line back into the node it was compiled from, overwriting its values in
        // place.
        for (int i = 0; i < PointCount; ++i)
            vx::grammar::decompile(lines.at(i), points[size_t(i)].get());
    });
    std::vector<std::unique_ptr<Node>> fresh;
    fresh.reserve(PointCount);
    // Three runs; the untimed after step clears fresh, so the nodes' destruction is not timed and
    // fresh does not grow across runs beyond the one reserve.
    const double intoFreshMs = bench::timeIt(
        [&] {
            for (int i = 0; i < PointCount; ++i) {
                auto node = std::make_unique<Node>(plain[size_t(i)].name);
                node->append(nullptr, QStringLiteral("type"))->set(nullptr, QStringLiteral("cart"));
                vx::grammar::decompile(lines.at(i), node.get());
                fresh.push_back(std::move(node));
            }
        },
        3, [&] { fresh.clear(); });
    // The same nodes made by hand, to tell the tree's share of reading into new nodes.
    const double buildFreshMs = bench::timeIt(
        [&] {
            for (int i = 0; i < PointCount; ++i) {
                const PlainPoint& p = plain[size_t(i)];
                auto node = std::make_unique<Node>(p.name);
                node->append(nullptr, QStringLiteral("type"))->set(nullptr, QStringLiteral("cart"));
                // The numbers go in as the plain point holds them, in millimetres and degrees,
                // with a three-value rot; only making the nodes is measured, not their values.
                setList(node.get(), QStringLiteral("trans"), {p.trans[0], p.trans[1], p.trans[2]});
                setList(node.get(), QStringLiteral("conf"), {p.conf[0], p.conf[1], p.conf[2], p.conf[3]});
                setList(node.get(), QStringLiteral("external"),
                        {p.external[0], p.external[1], p.external[2], p.external[3], p.external[4],
                         p.external[5]});
                setList(node.get(), QStringLiteral("rot"), {0.0, 0.0, 0.0});
                fresh.push_back(std::move(node));
            }
        },
        3, [&] { fresh.clear(); });
    std::printf("decompile %d lines into the points:%8.1f ms\n", PointCount, intoPointsMs);
    std::printf("decompile %d lines into new nodes: %8.1f ms\n", PointCount, intoFreshMs);
    std::printf("  of which making the nodes by hand:%8.1f ms\n", buildFreshMs);
    std::printf("  raw QRegularExpression global match (%ld numbers):%8.1f ms  ratio %.2f / %.2f\n", matched,
                matchMs, intoPointsMs / matchMs, intoFreshMs / matchMs);
    // Cleared before the local grammar goes out of scope at the end of main.
    vx::grammar::setActiveGrammar(nullptr);
    return 0;
}
