/*
 * Two widget helpers: emptying a layout together with its widgets, and refilling a combo box while
 * keeping its selection or typed text.
 */
#include <vexax/Util.h>

#include <QComboBox>
#include <QLayout>
#include <QWidget>

namespace vx::util {

void clearQLayout(QLayout* layout) {
    if (!layout)
        return;
    // takeAt(0) gives null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void updateQComboBox(QComboBox* box, const QStringList& list) {
    if (!box)
        return;
    if (box->isEditable()) {
        const QString text = box->currentText();
        box->clear();
        box->insertItems(box->count(), list);
        box->setEditText(text);
    } else {
        const int index = box->currentIndex();
        box->clear();
        box->insertItems(box->count(), list);
        // An index the new list lacks becomes no selection: index 5 with three new items gives -1.
        box->setCurrentIndex(index < box->count() ? index : -1);
    }
}

} // namespace vx::util
