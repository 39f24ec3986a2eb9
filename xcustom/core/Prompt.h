#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QString>

#include <functional>

class QDialog;
class QWidget;

/*!
 * The message boxes and modal dialogs of the dashboard's operations, in one place so that whatever drives
 * the dashboard without a user (tests, a headless cell) can answer them instead of a person.
 *
 * Without a handler the boxes are the toolkit's modal boxes with the buttons the operations name.
 */
namespace xcustom::prompt {

enum class Kind { Information, Critical, Question };

/// Answers a box: true means Ok (a question is confirmed only by Ok).
using Handler = std::function<bool(Kind kind, const QString& title, const QString& text)>;
/// Runs a modal dialog: returns its result code (QDialog::Accepted or Rejected).
using Runner = std::function<int(QDialog* dialog)>;

/// Replaces the boxes (null restores them).
XCUSTOM_EXPORT void setHandler(Handler handler);
/// Replaces the modal run of dialogs (null restores exec()).
XCUSTOM_EXPORT void setRunner(Runner runner);

/// An information box with the single button Ok.
XCUSTOM_EXPORT void information(QWidget* parent, const QString& title, const QString& text);
/// A critical box with the single button Ok.
XCUSTOM_EXPORT void critical(QWidget* parent, const QString& title, const QString& text);
/// A question with Ok and Cancel; true only when Ok is chosen.
XCUSTOM_EXPORT bool question(QWidget* parent, const QString& title, const QString& text);
/// Runs \a dialog modally (or through the runner) and returns its result code.
XCUSTOM_EXPORT int exec(QDialog* dialog);

/// The answers to unsaved changes.
enum class Changes { Save, Discard, Cancel };
/// Answers the unsaved-changes question instead of a person (null restores the box).
using ChangesHandler = std::function<Changes(const QString& text)>;
XCUSTOM_EXPORT void setChangesHandler(ChangesHandler handler);
/// Asks what becomes of unsaved changes: Save, Discard or Cancel (Cancel when the box is closed).
XCUSTOM_EXPORT Changes unsavedChanges(QWidget* parent, const QString& title, const QString& text);

} // namespace xcustom::prompt
