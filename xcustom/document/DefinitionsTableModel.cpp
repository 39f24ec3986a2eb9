/*
 * Shows one page of a define table of the document as read-only rows, reading every cell straight
 * from the document's node tree on each request. show() selects the table and page with a full
 * reset. Document signals go through followChange(), which folds a burst of them into one update
 * on the next event-loop turn. columns() sets the column layout per table, and data(),
 * headerData() and columnWidth() all read it.
 */
#include <xcustom/DefinitionsTableModel.h>

#include <xcustom/DashboardDocument.h>

#include <QTimer>

using vx::Node;

namespace {

// 180 divided by pi, for the radians held by rot and near.
constexpr double RadToDeg = 57.29577951308232;
const QChar Degree(0x00b0);

/// A list as the table shows it: each number in the general format, 6 significant digits.
QString listText(const Node* list, double factor) {
    QStringList parts;
    for (const Node* element : list->cmobjs())
        parts.append(QString::number(element->getDouble() * factor, 'g', 6));
    return parts.join(QStringLiteral(", "));
}

} // namespace

DefinitionsTableModel::DefinitionsTableModel(DashboardDocument* document, QObject* parent)
    : QAbstractTableModel(parent)
    , m_document(document) {
    // Without a document no signal is connected and every count stays zero.
    if (!document)
        return;
    connect(document, &DashboardDocument::edited, this, &DefinitionsTableModel::followChange);
    connect(document, &DashboardDocument::opened, this, &DefinitionsTableModel::followChange);
    // A change that went around the history (a terminal's) shows too.
    connect(document->node()->c(QStringLiteral("define")), &Node::activated, this,
            &DefinitionsTableModel::followChange);
}

void DefinitionsTableModel::show(const QString& table, int page) {
    beginResetModel();
    m_table = table;
    // Negative pages are clamped to 0; a page past the end simply has no rows.
    m_page = qMax(0, page);
    endResetModel();
}

void DefinitionsTableModel::followChange() {
    // Further changes before the timer fires add nothing, because one update covers them.
    if (m_pendingReset)
        return;
    m_pendingReset = true;
    // The row count is taken at the first change of the burst and compared after the last one.
    const int rowsBefore = rowCount();
    // A zero-delay timer with this as context runs on the next loop turn, and not at all once the
    // model is gone.
    QTimer::singleShot(0, this, [this, rowsBefore] {
        m_pendingReset = false;
        // The same rows: their texts change in place, and the row the user picked stays picked.
        if (rowCount() == rowsBefore && rowsBefore > 0)
            emit dataChanged(index(0, 0), index(rowsBefore - 1, columnCount() - 1));
        else
            show(m_table, m_page);
    });
}

QList<DefinitionsTableModel::Column> DefinitionsTableModel::columns() const {
    // Both tables start with ID and Name and end with Tag; var has 5 columns, point 6.
    QList<Column> list{{tr("ID"), 40}, {tr("Name"), 120}};
    if (m_table == QLatin1String("var"))
        list += {{tr("Type"), 66}, {tr("Value"), 400}};
    else
        list += {{tr("Translation XYZ(mm)"), 200},
                 {tr("Rotation ABC(%1)").arg(Degree), 200},
                 {tr("Near Joints(%1)").arg(Degree), 400}};
    list += {tr("Tag"), 200};
    return list;
}

int DefinitionsTableModel::entryIndex(int row) const {
    if (!m_document || m_table.isEmpty() || row < 0 || row >= rowCount())
        return -1;
    // Rows of earlier pages are skipped: with N rows per page, row 3 of page 2 is entry 2N + 3.
    return m_page * DashboardDocument::TableRows + row;
}

int DefinitionsTableModel::columnWidth(int column) const {
    const QList<Column> list = columns();
    // Gives 100 for a column outside the layout.
    return column >= 0 && column < list.size() ? list.at(column).width : 100;
}

int DefinitionsTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_document || m_table.isEmpty())
        return 0;
    const int count = m_document->node()->c(QStringLiteral("define"))->c(m_table)->cmobjCount();
    // The rows left after earlier pages, capped at one page: with N rows per page and 2N + 5
    // entries, page 2 shows 5 rows and page 3 none.
    return qBound(0, count - m_page * DashboardDocument::TableRows, DashboardDocument::TableRows);
}

int DefinitionsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || m_table.isEmpty() ? 0 : columns().size();
}

QVariant DefinitionsTableModel::data(const QModelIndex& index, int role) const {
    // Every cell is centred, including one with no entry.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const int at = entryIndex(index.row());
    if (role != Qt::DisplayRole || at < 0)
        return QVariant();
    const Node* entry = m_document->node()->c(QStringLiteral("define"))->c(m_table)->c(at);
    const bool isVar = m_table == QLatin1String("var");
    switch (index.column()) {
    case 0:
        // The ID is the 1-based index across all pages, not the row.
        return QString::number(at + 1);
    case 1:
        return entry->name();
    case 2:
        return isVar ? entry->c(QStringLiteral("type"))->getString()
                     : listText(entry->c(QStringLiteral("trans")), 1000.0);
    case 3:
        return isVar ? entry->c(QStringLiteral("value"))->getString()
                     : listText(entry->c(QStringLiteral("rot")), RadToDeg);
    case 4:
        return isVar ? entry->c(QStringLiteral("tag"))->getString()
                     : listText(entry->c(QStringLiteral("near")), RadToDeg);
    case 5:
        // Variables have no sixth column.
        return isVar ? QVariant() : entry->c(QStringLiteral("tag"))->getString();
    default:
        return QVariant();
    }
}

QVariant DefinitionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const QList<Column> list = columns();
    return section >= 0 && section < list.size() ? QVariant(list.at(section).header) : QVariant();
}
