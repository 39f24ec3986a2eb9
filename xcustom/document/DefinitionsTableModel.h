#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class DashboardDocument;

/*!
 * One page of a table of the open document ("point" or "var") as rows: ID, name, the values (a variable's
 * type and value; a point's translation in millimetres, rotation and near joints in degrees) and the tag.
 * Read-only: points and variables change through their dialogs, which store through the document. It follows
 * the document: an edit, an undo, an opening or a terminal's change shows at once.
 */
class XCUSTOM_EXPORT DefinitionsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DefinitionsTableModel(DashboardDocument* document, QObject* parent = nullptr);

    /// Shows \a table ("point" or "var") from its \a page-th page of DashboardDocument::TableRows rows.
    void show(const QString& table, int page);
    QString table() const { return m_table; }
    int page() const { return m_page; }
    /// The index in the table of the entry on \a row; -1 when there is none.
    int entryIndex(int row) const;
    /// The width a view gives column \a column at first.
    int columnWidth(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Column {
        QString header;
        int width;
    };
    QList<Column> columns() const;
    /// The document changed: shown again once the burst of changes is over.
    void followChange();

    QPointer<DashboardDocument> m_document;
    QString m_table;
    int m_page = 0;
    bool m_pendingReset = false;
};
