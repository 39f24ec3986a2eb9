/*
 * Routes every message box and modal dialog run through replaceable callbacks held in
 * function-local statics. Each entry point calls the installed handler, runner or changes handler
 * when one is set. Otherwise it falls back to the toolkit's modal box or exec(). Installing an
 * empty function restores the default.
 */
#include <xcustom/Prompt.h>

#include <QDialog>
#include <QMessageBox>

namespace xcustom::prompt {

namespace {

Handler& handler() {
    static Handler h;
    return h;
}

Runner& runner() {
    static Runner r;
    return r;
}

ChangesHandler& changesHandler() {
    static ChangesHandler h;
    return h;
}

} // namespace

void setChangesHandler(ChangesHandler handler) {
    changesHandler() = std::move(handler);
}

Changes unsavedChanges(QWidget* parent, const QString& title, const QString& text) {
    // The changes handler receives only the text; the parent and title matter only to the fallback
    // box.
    if (changesHandler())
        return changesHandler()(text);
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        parent, title, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        QMessageBox::Save);
    // Any answer other than Save or Discard, such as closing the box, maps to Cancel.
    return answer == QMessageBox::Save      ? Changes::Save
           : answer == QMessageBox::Discard ? Changes::Discard
                                            : Changes::Cancel;
}

void setHandler(Handler h) {
    handler() = std::move(h);
}

void setRunner(Runner r) {
    runner() = std::move(r);
}

void information(QWidget* parent, const QString& title, const QString& text) {
    if (handler()) {
        // For information and critical boxes, the handler's return value is ignored.
        handler()(Kind::Information, title, text);
        return;
    }
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

void critical(QWidget* parent, const QString& title, const QString& text) {
    if (handler()) {
        handler()(Kind::Critical, title, text);
        return;
    }
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

bool question(QWidget* parent, const QString& title, const QString& text) {
    if (handler())
        return handler()(Kind::Question, title, text);
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

int exec(QDialog* dialog) {
    // A null dialog counts as rejected without reaching the runner.
    if (!dialog)
        return QDialog::Rejected;
    if (runner())
        return runner()(dialog);
    return dialog->exec();
}

} // namespace xcustom::prompt
