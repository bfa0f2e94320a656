/*
 * Builds the shared layout of the safebox dialogs and sizes their list items. BuildSafeBoxFrame
 * must run first: it creates the list and both buttons as children of the dialog and hands them
 * back through the reference parameters, which SetSafeBoxFrameTexts then captions.
 */
#include "dialogs/SafeBoxFrame.h"

#include "dialogs/DesktopFonts.h"

#include <QDialog>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

void BuildSafeBoxFrame(QDialog* dialog, QListWidget*& list, QPushButton*& ok, QPushButton*& cancel)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(278, 364);

    list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("lbSafeBoxes"));
    list->setGeometry(8, 8, 257, 305);

    ok = new QPushButton(dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setGeometry(49, 319, 85, 35);
    ok->setDefault(true);

    cancel = new QPushButton(dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(140, 319, 85, 35);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void SetSafeBoxFrameTexts(QDialog* dialog, QPushButton* ok, QPushButton* cancel)
{
    dialog->setWindowTitle(QStringLiteral("Select SafeBox"));
    // The ampersand makes K the button's keyboard mnemonic.
    ok->setText(QStringLiteral("O&K"));
    cancel->setText(QStringLiteral("Cancel"));
}

QFont SafeBoxListFont(qreal scale)
{
    return DesktopFont(QFontDatabase::GeneralFont, scale);
}

int SafeBoxItemHeight(const QWidget* list, int designHeight)
{
    // Four pixels over the font's line height: a font 20 high gives 24, which beats a design
    // height of 15.
    return std::max(designHeight, list->fontMetrics().height() + 4);
}
