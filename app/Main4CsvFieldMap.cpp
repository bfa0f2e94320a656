#include "app/Main4Csv.h"

#include "dialogs/FieldMaps.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <array>
#include <utility>

void TMainWin4Csv::btnFieldMapClick()
{
    // Made afresh from the window's settings of this moment, and gone with the handler.
    TFieldMapForm form(this);
    form.SetParams(edtCsvFile->text(), GetCsvParams());
    if (form.exec() != QDialog::Accepted)
        return;

    const TCsvParamRec params = form.GetParams();
    const TCsvColumns& cols = params.ColInts;
    // A position of -1 leaves a list without a selection, which reads as no choice.
    cbxCodePage->setCurrentIndex(cols.CPIdx);
    cbxSeparator->setCurrentIndex(cols.SepIdx);
    edtStartRow->setText(params.FirstRowStr());
    edtEndRow->setText(params.LastRowStr());
    const std::array columns{
        std::pair{cbxName, cols.NameClm},
        std::pair{cbxDescription, cols.DescriptionClm},
        std::pair{cbxNote, cols.NoteClm},
        std::pair{cbxTags, cols.TagsClm},
        std::pair{cbxServerAddress, cols.AddressClm},
        std::pair{cbxLoginName, cols.LoginClm},
        std::pair{cbxPassword, cols.PasswordClm},
    };
    for (const auto& [choice, column] : columns) {
        // Set as one change: rule A runs once, below.
        const QSignalBlocker blocker(choice);
        choice->setCurrentIndex(column > 0 && column < choice->count() ? column : -1);
    }
    CsvEntryChange();
}
