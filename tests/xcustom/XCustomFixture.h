#pragma once

// The plug-in brought up as the host brings it up (module "xcustom", its setup, init and idle), without a
// main window: the dashboard widget stands alone. Documents are built as trees and written as files.

#include <xcustom/BlockContext.h>
#include <xcustom/DashboardModule.h>
#include <xcustom/DashboardScene.h>
#include <xcustom/DashboardWidget.h>
#include <xcustom/DefinitionsTableModel.h>
#include <xcustom/XCustom.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/BModule.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace fixture {

using vx::Node;

inline Node* dash() {
    return vexa::m(QStringLiteral("xcustom.dashboard"));
}

/// The plug-in's module, set up once per test program.
inline XCustom* plugin() {
    static XCustom* module = [] {
        auto* m = new XCustom(nullptr);
        m->startSetup();
        m->startInit();
        return m;
    }();
    return module;
}

inline DashboardWidget* widget() {
    plugin();
    zuno::BModule* module = zuno::bModule(QStringLiteral("xcustom.dashboard"));
    return module ? qobject_cast<DashboardWidget*>(module->wgt()) : nullptr;
}

/// The text the points and variables table shows at \a row, \a column.
inline QString tableCell(int row, int column) {
    return widget()->tableModel()->index(row, column).data().toString();
}

/// Selects \a row of the points and variables table, as a click on it does.
inline void selectTableRow(int row) {
    widget()->tableView()->setCurrentIndex(widget()->tableModel()->index(row, 0));
}

/// What the dashboard's blocks work with: its controller client, its document, its window, its notice bar.
inline BlockContext* context() {
    return widget()->blockContext();
}

/// The open document's path, beside which a move-to writes its module.
inline QString documentPath() {
    return widget()->document()->openPath();
}

/*!
 * A page of the dashboard made by hand: the blocks added to it work with the dashboard's context (its
 * controller client, its notice bar, its window), as those of the open document's pages do. Made before
 * the blocks it holds, so that they go first.
 */
struct DashboardPage : DashboardScene {
    DashboardPage()
        : DashboardScene(nullptr, fixture::context(), nullptr) {}
};

/// A module entry of \a key with the given tag and "_p" overrides.
inline std::unique_ptr<Node> moduleEntry(const QString& key, const QString& tag = QString()) {
    auto entry = std::make_unique<Node>();
    entry->set(nullptr, QStringLiteral("key"), key, true);
    entry->set(nullptr, QStringLiteral("tag"), tag, true);
    return entry;
}

/// A document tree: \a pages pages of \a blocks comment blocks each, titled "page <i>".
inline std::unique_ptr<Node> document(int pages, int blocks, const QString& key = QStringLiteral("comment")) {
    std::unique_ptr<Node> doc = DashboardDocument::newDocument();
    Node* list = doc->c(QStringLiteral("pages"));
    for (int p = 0; p < pages; ++p) {
        Node* page = list->append(nullptr, QString());
        page->set(nullptr, QStringLiteral("title"), QStringLiteral("page %1").arg(p), true);
        page->insert(nullptr, QStringLiteral("modules"), true);
        Node* modules = page->c(QStringLiteral("modules"));
        for (int b = 0; b < blocks; ++b) {
            Node* entry = modules->append(nullptr, QString());
            entry->set(nullptr, QStringLiteral("key"), key, true);
            entry->set(nullptr, QStringLiteral("tag"), QStringLiteral("block %1.%2").arg(p).arg(b), true);
        }
    }
    return doc;
}

inline bool write(const QString& path, const Node* doc) {
    return vexa::ModuleManager::writeToXmlFile(path, doc, true, false);
}

inline QByteArray bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

/*!
 * Notes every modal box or dialog that comes up while it lives, and closes it: code that would wait for a
 * person fails the test (the box is named in seen) instead of hanging it. Its timer turns in the box's own
 * event loop, so a box run with exec() is seen while its caller still waits.
 */
struct ModalGuard {
    QStringList seen;
    QTimer timer;

    explicit ModalGuard(int intervalMs = 20) {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            const auto* box = qobject_cast<QMessageBox*>(modal);
            seen.append(QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(": ") +
                        (box ? box->text() : modal->windowTitle()));
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        timer.start(intervalMs);
    }
};

} // namespace fixture
