#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/core/ModuleObject.h>

/*!
 * Page navigation through the node "xnav._current" (see XNav): whoever writes a page key there shows that
 * page.
 */
namespace vx::xnav {

/// The page tree every module registers its pages in.
inline constexpr char PageTree[] = "xnav.page";
/// Writing a page key here shows that page.
inline constexpr char Current[] = "xnav._current";

/*!
 * Shows \a key by writing it to "xnav._current" with \a changer. Without \a force only keys of pages the
 * centre widget holds ("vexa.ui.centerwidget.item") are accepted; false and nothing done otherwise.
 */
VEXAX_EXPORT bool switchTo(QObject* changer, const QString& key, bool force = false);

/*!
 * Registers a page with \a label in the page tree "xnav.page". \a parentPath "a.b" names the sub-pages of
 * b under a (the node xnav.page.a.page.b.page); empty means the top level. An empty \a id gets a fresh
 * one. The page goes to position \a index (-1: last); an existing page is logged and reused. Returns the
 * page's node.
 */
VEXAX_EXPORT vx::Node* registerPage(QObject* changer, const QString& label, const QString& parentPath,
                                    const QString& id = QString(), int index = -1);

} // namespace vx::xnav
