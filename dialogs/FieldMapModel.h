#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <array>

// The cells of the field map's preview: for each of the 26 lettered columns
// the account field it feeds (shown above its letter), and the fields of the
// first lines of the file. Columns and lines are numbered from 1, as in the
// import parameters; the model's own indexes count from 0.
class TFieldMapModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kColumns = 26;
    static constexpr int kLines = 18;
    // Horizontal header role giving the column's letter; Qt::DisplayRole gives its field.
    static constexpr int LetterRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The field over column Col (1..26); empty for none or a column outside the grid.
    QString Field(int Col) const;
    void SetField(int Col, const QString& FieldName);

    // The text of the preview cell of line Line and column Col, both from 1.
    QString Cell(int Line, int Col) const;
    // Replaces the whole preview: entry n holds the cells of line n + 1 from
    // column A on, and Hints n the tool tip of that line (empty for none). Lines
    // and cells beyond the grid are not kept. A cell whose text holds line
    // breaks shows its first line and "…", and the whole text as its tool tip.
    void SetPreview(const QList<QStringList>& Lines, const QStringList& Hints = {});
    void ClearPreview();

private:
    std::array<QString, kColumns> FFields;
    std::array<std::array<QString, kColumns>, kLines> FCells;
    std::array<QString, kLines> FHints;
};
