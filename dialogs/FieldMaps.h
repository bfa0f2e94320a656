#pragma once

#include "csv/CsvFiles.h"

#include <QDialog>
#include <QStringList>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class TFieldMapGrid;
class TFieldMapModel;

// Chooses the separator, the encoding, the row range and the column of each
// account field on a preview of the first lines of a CSV file. Made for one
// use: SetParams, exec, and GetParams after OK.
class TFieldMapForm : public QDialog
{
    Q_OBJECT

public:
    // The account fields as the grid's header names them, in the order of the
    // menu items that assign them (tags 1 to 7).
    static const std::array<QString, 7> kFieldNames;

    explicit TFieldMapForm(QWidget* AOwner = nullptr);
    ~TFieldMapForm() override;

    void SetParams(const QString& AFilename, const TCsvParamRec& Params);
    TCsvParamRec GetParams() const;
    // Whether the cells of the columns no field takes go into the note.
    void SetKeepOtherColumns(bool keep);
    bool KeepOtherColumns() const;

    // Event handlers. Errors leave them as exceptions for the application's
    // error handler.
    void ApplicationEventsIdle();
    void cbxCodePageChange();
    void cbxSeparatorChange();
    void sgrMapMouseUp(Qt::MouseButton Button, QPoint Pos, Qt::KeyboardModifiers Shift);
    void pmiItemClick(QAction* Sender);
    // FieldMapHeader.cpp: every field's column from the names in the first
    // line, and Start Row 2; a line that names no password column changes nothing.
    void btnFromHeaderClick();
    // The menu of the grid's current cell, opened from the keyboard.
    void sgrMapMenuKey();

    // The controls that Tab walks, in reading order.
    QList<QWidget*> TabChain() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void FormCreate();
    void ReloadPreview();
    void ClearPreview();
    void LoadLines(int CodePageIdx);
    void FillPreview();
    void SetColumnField(int Col, const QString& FieldName);
    int FindFieldColumn(const QString& FieldName) const;
    // FieldMapHeader.cpp: the header button and the check box, in the row of
    // the row edits.
    void CreateHeaderControls(QGridLayout* controls);
    // Opens the cell menu for a cell at a point of the grid's cell area.
    void OpenCellMenu(const QModelIndex& cell, QPoint Pos);

    QStringList FList;
    bool FClicked = false;
    QString FFileName;
    bool FLoaded = false;

    TFieldMapModel* FModel = nullptr;
    TFieldMapGrid* sgrMap = nullptr;
    QLabel* labSeparator = nullptr;
    QComboBox* cbxSeparator = nullptr;
    QLabel* labCodePage = nullptr;
    QComboBox* cbxCodePage = nullptr;
    QLabel* labStartRow = nullptr;
    QLineEdit* edtStartRow = nullptr;
    QLabel* labEndRow = nullptr;
    QLineEdit* edtEndRow = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnFromHeader = nullptr;
    QCheckBox* chkKeepOtherColumns = nullptr;
    QMenu* pmnMap = nullptr;
    // Runs the idle handler once the event loop has nothing left to do.
    QTimer* ApplicationEvents = nullptr;
};
