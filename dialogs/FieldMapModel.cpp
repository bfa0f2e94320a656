/*
 * Holds the preview grid's data in fixed arrays: 18 lines of 26 cells, one tool-tip hint per line
 * and one field name per column. The grid reads them through the table-model overrides. The dialog
 * sets fields and whole previews through the 1-based accessors, which emit the change signals that
 * repaint the header and the cells.
 */
#include "dialogs/FieldMapModel.h"

#include "csv/CsvRecords.h"

int TFieldMapModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: its size is fixed whatever the preview holds, and child indexes have no rows.
    return parent.isValid() ? 0 : kLines;
}

int TFieldMapModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant TFieldMapModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes of another model, or outside the 18 by 26 cells, before the arrays are
    // indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString& text = FCells[size_t(index.row())][size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return FirstLineOf(text);
    case Qt::ToolTipRole: {
        const QString& hint = FHints[size_t(index.row())];
        // When the shown text differs in length from the stored text, the tool tip carries the
        // whole text after the line's hint, if any. A cell shown whole on a line with no hint has
        // no tool tip.
        const bool lines = FirstLineOf(text).size() != text.size();
        if (hint.isEmpty())
            return lines ? QVariant(text) : QVariant();
        return lines ? hint + u'\n' + text : hint;
    }
    default:
        return {};
    }
}

QVariant TFieldMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= kColumns)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return FFields[size_t(section)];
        case LetterRole:
            // Section 0 gives "A" and section 25 gives "Z".
            return QString(QChar(u'A' + section));
        default:
            return {};
        }
    }
    if (section < 0 || section >= kLines)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Line numbers start at 1, as the start and end row edits count them.
        return QString::number(section + 1);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

Qt::ItemFlags TFieldMapModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString TFieldMapModel::Field(int Col) const
{
    if (Col < 1 || Col > kColumns)
        return {};
    return FFields[size_t(Col - 1)];
}

void TFieldMapModel::SetField(int Col, const QString& FieldName)
{
    // Out-of-range columns and unchanged names are ignored, so no header repaint is signalled for
    // them.
    if (Col < 1 || Col > kColumns || FFields[size_t(Col - 1)] == FieldName)
        return;
    FFields[size_t(Col - 1)] = FieldName;
    emit headerDataChanged(Qt::Horizontal, Col - 1, Col - 1);
}

QString TFieldMapModel::Cell(int Line, int Col) const
{
    if (Line < 1 || Line > kLines || Col < 1 || Col > kColumns)
        return {};
    return FCells[size_t(Line - 1)][size_t(Col - 1)];
}

void TFieldMapModel::SetPreview(const QList<QStringList>& Lines, const QStringList& Hints)
{
    // Every cell and hint is rewritten, missing ones as empty strings, so nothing of an earlier
    // preview is left.
    for (size_t line = 0; line < size_t(kLines); ++line) {
        FHints[line] = line < size_t(Hints.size()) ? Hints[qsizetype(line)] : QString();
        const QStringList fields = line < size_t(Lines.size()) ? Lines[qsizetype(line)] : QStringList();
        for (size_t col = 0; col < size_t(kColumns); ++col)
            FCells[line][col] = col < size_t(fields.size()) ? fields[qsizetype(col)] : QString();
    }
    emit dataChanged(index(0, 0), index(kLines - 1, kColumns - 1), {Qt::DisplayRole});
}

void TFieldMapModel::ClearPreview()
{
    // An empty list empties every cell and hint.
    SetPreview({});
}
