#include "app/Main4Csv.h"

#include "csv/HeaderNames.h"
#include "csv/RowRules.h"
#include "model/Errors.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

// Columns taken from the file's own header line, and the line under the
// preview that names the columns a Load left behind.

namespace {

// The first line's cells when it reads as a header; empty otherwise, also
// when the file cannot be read (Load then says why).
QStringList HeaderOf(const QString& fileName, const TCsvParamRec& params)
{
    try {
        QStringList cells = ReadHeaderCells(fileName, params.CodePage, params.Separator);
        if (IsUsableHeaderMap(ColumnsFromHeader(cells)))
            return cells;
    } catch (const Exception&) {
    }
    return {};
}

} // namespace

void TMainWin4Csv::SetUpLeftOutNotice()
{
    labLeftOut = new QLabel(boxSafeBox);
    labLeftOut->setObjectName(QStringLiteral("labLeftOut"));
    labLeftOut->setWordWrap(true);
    labLeftOut->hide();
    boxSafeBox->layout()->addWidget(labLeftOut);
}

bool TMainWin4Csv::MapColumnsFromHeader()
{
    const QList<QComboBox*> choices = ColumnChoices();
    if (std::any_of(choices.begin(), choices.end(), [](const QComboBox* choice) { return choice->currentIndex() > 0; }))
        return false;
    const QStringList header = HeaderOf(edtCsvFile->text(), GetCsvParams());
    if (header.isEmpty())
        return false;
    const std::array columns = ColumnsFromHeader(header);
    for (size_t i = 0; i < columns.size(); ++i) {
        // Set as one change: rule A runs once, below.
        const QSignalBlocker blocker(choices[qsizetype(i)]);
        choices[qsizetype(i)]->setCurrentIndex(std::max(0, columns[i]));
    }
    edtStartRow->setText(QStringLiteral("2"));
    CsvEntryChange();
    return true;
}

TRowRules TMainWin4Csv::LoadRules(const TCsvParamRec& params) const
{
    TRowRules rules;
    rules.KeepOtherColumns = FKeepOtherColumns;
    rules.ColumnNames = HeaderOf(edtCsvFile->text(), params);
    rules.HeaderRow = rules.ColumnNames.isEmpty() ? 0 : 1;
    return rules;
}

void TMainWin4Csv::ShowLeftOut(const std::vector<int>& columns)
{
    const QString notice = LeftOutNotice(columns);
    labLeftOut->setText(notice);
    labLeftOut->setVisible(!notice.isEmpty());
}
