#pragma once

// What the editing tests share: the boxes and modal dialogs answered without a person, and documents opened
// from temporary files the way the user opens them (through "trigger.reload").

#include "XCustomFixture.h"

#include <xcustom/BaseModule.h>
#include <xcustom/DashboardEditor.h>
#include <xcustom/DashboardScene.h>
#include <xcustom/Prompt.h>

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <functional>

namespace fixture {

/// Records every box (title and text) and answers with \a answer; restores the real boxes when it goes.
struct Prompts {
    QStringList titles;
    QStringList texts;
    bool answer = true;

    Prompts() {
        xcustom::prompt::setHandler([this](xcustom::prompt::Kind, const QString& title, const QString& text) {
            titles.append(title);
            texts.append(text);
            return answer;
        });
    }
    ~Prompts() {
        xcustom::prompt::setHandler(nullptr);
        xcustom::prompt::setRunner(nullptr);
    }
    /// Modal dialogs are handed to \a fill, which sets their fields; they end with \a result.
    void runDialogs(std::function<void(QDialog*)> fill, int result = QDialog::Accepted) {
        xcustom::prompt::setRunner([fill, result](QDialog* dialog) {
            if (fill)
                fill(dialog);
            return result;
        });
    }
    QString last() const { return texts.isEmpty() ? QString() : texts.last(); }
};

/// Opens \a doc written to \a path as the user does; true when it became the open document.
inline bool open(const Node* doc, const QString& path) {
    if (!write(path, doc))
        return false;
    dash()->set(nullptr, QStringLiteral("trigger.reload"), path);
    return widget()->document()->openPath() == path;
}

/// Whether the build's reload has been answered (or given up) within \a ms; the window never waits for it.
inline bool buildAnswered(int ms = 5000) {
    return QTest::qWaitFor([] { return !widget()->document()->isBuilding(); }, ms);
}

/// Fires \a trigger as the menu does; a build is followed until the controller answered its reload.
inline void fire(const QString& trigger) {
    dash()->r(QStringLiteral("trigger.") + trigger)->trigger(nullptr);
    if (trigger == QLatin1String("file.build"))
        buildAnswered();
}

inline Node* modulesOf(int page) {
    return dash()->c(QStringLiteral("pages"))->c(page)->c(QStringLiteral("modules"));
}

inline BaseModule* block(int page, int index) {
    // A page's items are made when it is first looked at.
    if (DashboardWidget* shown = widget())
        shown->scene(page);
    return DashboardScene::itemOf(modulesOf(page)->c(index));
}

/// The tags of a page's entries, in order.
inline QStringList tags(int page) {
    QStringList list;
    for (const Node* entry : modulesOf(page)->cmobjs())
        list.append(entry->c(QStringLiteral("tag"))->getString());
    return list;
}

/// A point entry named \a name at x = \a x metres.
inline Node* addPoint(Node* doc, const QString& name, double x, const QString& tag = QString()) {
    Node* point = doc->r(QStringLiteral("define.point"))->append(nullptr, name);
    point->importFromJson(nullptr,
                          QJsonObject{{QStringLiteral("trans"), QJsonArray{x, 0.2, 0.3}},
                                      {QStringLiteral("rot"), QJsonArray{0, 0, 0}},
                                      {QStringLiteral("near"), QJsonArray{0, 0, 0, 0, 0, 0}},
                                      {QStringLiteral("tag"), tag}},
                          true, false);
    return point;
}

inline Node* addVar(Node* doc, const QString& name, const QString& type, const QString& value) {
    Node* var = doc->r(QStringLiteral("define.var"))->append(nullptr, name);
    var->set(nullptr, QStringLiteral("type"), type, true);
    var->set(nullptr, QStringLiteral("value"), value, true);
    return var;
}

} // namespace fixture
