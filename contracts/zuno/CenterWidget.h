#pragma once

#include <vexa/zuno/BUnit.h>

#include <QHash>

class QStackedWidget;

namespace vexa {
class ModuleObject;
}

namespace zuno {

/*!
 * The window's centre: a stack of named pages, one shown at a time.
 *
 * The pages are mirrored in the tree so that other modules and the terminal can see them: the node
 * "vexa.ui.centerwidget.item" has one node per page name (a dotted name makes a path, so "xcustom.dashboard"
 * is "xcustom" then "dashboard"), and "vexa.ui.centerwidget.current" holds the name of the page shown. Edits
 * of these nodes name the owner passed in. A page deleted by someone else drops out of the stack and the
 * mirror.
 */
class VEXAZUNO_EXPORT CenterWidget : public BUnit {
    Q_OBJECT
public:
    static constexpr char ItemPath[] = "vexa.ui.centerwidget.item";
    static constexpr char CurrentPath[] = "vexa.ui.centerwidget.current";

    explicit CenterWidget(QWidget* parent = nullptr);
    ~CenterWidget() override;

    /// Adds \a page as \a name; the first page added is shown. False for an empty name, a null page, a name
    /// in use or a page already added.
    bool addPage(QObject* owner, const QString& name, QWidget* page);
    /// Shows the page \a name; false when there is none.
    bool switchTo(QObject* owner, const QString& name);
    /*!
     * Takes the page \a name out of the stack and the mirror. With \a deleteLater the page is deleted once
     * control returns to the event loop (safe from inside the page's own handlers); without it the page is
     * only hidden and stays with its parent object, whoever owns it keeps it. False when there is no such
     * page.
     */
    bool removeItem(QObject* owner, const QString& name, bool deleteLater = false);

    bool hasItem(const QString& name) const override;
    /// The page \a name, or null.
    QWidget* page(const QString& name) const;
    /// Names of the pages in stack order.
    QStringList pageNames() const;
    /// Name of the page shown; empty when there is none.
    QString currentName() const;
    QStackedWidget* stack() const { return m_stack; }

private:
    QString nameOf(const QWidget* page) const;
    void mirrorAdd(QObject* owner, const QString& name);
    void mirrorRemove(QObject* owner, const QString& name);
    void syncCurrent(QObject* owner);
    void forget(QObject* owner, const QString& name);

    QStackedWidget* m_stack = nullptr;
    QHash<QString, QWidget*> m_pages;
};

/// The live centre widget (the earliest made when there are several), or null.
VEXAZUNO_EXPORT CenterWidget* instantiatedCenterWidget();

} // namespace zuno
