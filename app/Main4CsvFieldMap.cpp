#include "app/Main4Csv.h"

#include "dialogs/FieldMaps.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <array>

void TMainWin4Csv::btnFieldMapClick()
{
    // Made afresh from the window's settings of this moment, and gone with the handler.
    TFieldMapForm form(this);
    form.SetParams(edtCsvFile->text(), GetCsvParams());
    form.SetKeepOtherColumns(FKeepOtherColumns);
    if (form.exec() != QDialog::Accepted)
        return;
    FKeepOtherColumns = form.KeepOtherColumns();

    const TCsvParamRec params = form.GetParams();
    const TCsvColumns& cols = params.ColInts;
    // A position of -1 leaves a list without a selection, which reads as no choice.
    cbxCodePage->setCurrentIndex(cols.CPIdx);
    cbxSeparator->setCurrentIndex(cols.SepIdx);
    edtStartRow->setText(params.FirstRowStr());
    edtEndRow->setText(params.LastRowStr());
    // Both in field order: name, description, note, tags, address, login, password.
    const QList<QComboBox*> choices = ColumnChoices();
    const std::array columns = cols.Fields();
    for (size_t i = 0; i < columns.size(); ++i) {
        QComboBox* choice = choices[qsizetype(i)];
        const int column = columns[i];
        // Set as one change: rule A runs once, below.
        const QSignalBlocker blocker(choice);
        choice->setCurrentIndex(column > 0 && column < choice->count() ? column : -1);
    }
    CsvEntryChange();
}
