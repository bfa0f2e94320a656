#include "dialogs/SafeBoxesWin.h"

#include <QListWidget>
#include <QPushButton>

TSafeBoxList::TSafeBoxList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SafeBoxList"));
    setFixedSize(278, 364);

    lbSafeBoxes = new QListWidget(this);
    lbSafeBoxes->setObjectName(QStringLiteral("lbSafeBoxes"));
    lbSafeBoxes->setGeometry(8, 8, 257, 305);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(49, 319, 85, 35);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(140, 319, 85, 35);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TSafeBoxList::FormCreate()
{
    setWindowTitle(QStringLiteral("Select SafeBox"));
    btnOK->setText(QStringLiteral("O&K"));
    btnCancel->setText(QStringLiteral("Cancel"));
}
