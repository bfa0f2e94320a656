/*
 * Adds the field map's "From header" button and "Keep other columns" check box, and the handler
 * that maps columns by the names in the file's first line. The handler splits the first held
 * preview line with the chosen separator, takes every field off its column, and places each field
 * on the column that ColumnsFromHeader finds for it.
 */
#include "dialogs/FieldMaps.h"

#include "dialogs/FieldMapModel.h"

#include "csv/HeaderNames.h"
#include "widgets/ErrorBox.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

void TFieldMapForm::CreateHeaderControls(QGridLayout* controls)
{
    btnFromHeader = new QPushButton(this);
    btnFromHeader->setObjectName(QStringLiteral("btnFromHeader"));
    // Not auto-default, so Enter still goes to OK while this button has focus.
    btnFromHeader->setAutoDefault(false);
    btnFromHeader->setText(QStringLiteral("From &header"));
    btnFromHeader->setToolTip(QStringLiteral("Map the columns by the names in the first line"));
    chkKeepOtherColumns = new QCheckBox(this);
    chkKeepOtherColumns->setObjectName(QStringLiteral("chkKeepOtherColumns"));
    chkKeepOtherColumns->setText(QStringLiteral("Keep &other columns"));
    chkKeepOtherColumns->setToolTip(
        QStringLiteral("Add the cells of the columns that no field takes to the note, one \"Name: value\" line each"));
    // Rows 1 and 2, columns 2 and 3: beside the start and end row edits, under the encoding list.
    controls->addWidget(btnFromHeader, 1, 2, 1, 2, Qt::AlignLeft);
    controls->addWidget(chkKeepOtherColumns, 2, 2, 1, 2, Qt::AlignLeft);
    connect(btnFromHeader, &QPushButton::clicked, this, Guarded(this, &TFieldMapForm::btnFromHeaderClick));
}

void TFieldMapForm::SetKeepOtherColumns(bool keep)
{
    chkKeepOtherColumns->setChecked(keep);
}

bool TFieldMapForm::KeepOtherColumns() const
{
    return chkKeepOtherColumns->isChecked();
}

void TFieldMapForm::btnFromHeaderClick()
{
    // Clicked before the first idle moment: the preview is read now.
    if (!FLoaded) {
        FLoaded = true;
        ReloadPreview();
    }
    // Only the first held line is read as the header, split with the separator named in the list.
    const QStringList cells =
        FList.isEmpty() ? QStringList() : HeaderCellsOfLine(FList.front(), SeparatorFromName(cbxSeparator->currentText()));
    const std::array columns = ColumnsFromHeader(cells);
    if (!IsUsableHeaderMap(columns)) {
        MessageBox::Show(this, MessageBox::Kind::Information, windowTitle(),
                         QStringLiteral("The first line names no password column, or none of the name, address "
                                        "and login columns."),
                         QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // Every field is taken off its column first, so a field the header does not name ends up
    // unmapped instead of keeping its old column.
    for (const QString& field : kFieldNames) {
        if (const int column = FindFieldColumn(field); column > 0)
            SetColumnField(column, QString());
    }
    // SetColumnField ignores column numbers of 0 or less, so a field whose entry is such a number
    // stays unmapped.
    for (size_t i = 0; i < columns.size(); ++i)
        SetColumnField(columns[i], kFieldNames[i]);
    // Data starts below the header line.
    edtStartRow->setText(QStringLiteral("2"));
}
