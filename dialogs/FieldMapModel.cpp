#include "dialogs/FieldMapModel.h"

int TFieldMapModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kLines;
}

int TFieldMapModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant TFieldMapModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return FCells[size_t(index.row())][size_t(index.column())];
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
            return QString(QChar(u'A' + section));
        default:
            return {};
        }
    }
    if (section < 0 || section >= kLines)
        return {};
    switch (role) {
    case Qt::DisplayRole:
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

void TFieldMapModel::SetPreview(const QList<QStringList>& Lines)
{
    for (size_t line = 0; line < size_t(kLines); ++line) {
        const QStringList fields = line < size_t(Lines.size()) ? Lines[qsizetype(line)] : QStringList();
        for (size_t col = 0; col < size_t(kColumns); ++col)
            FCells[line][col] = col < size_t(fields.size()) ? fields[qsizetype(col)] : QString();
    }
    emit dataChanged(index(0, 0), index(kLines - 1, kColumns - 1), {Qt::DisplayRole});
}

void TFieldMapModel::ClearPreview()
{
    SetPreview({});
}
