#include "dialogs/NoBoxWindow.h"

#include <QListWidget>
#include <QPushButton>

TNoBoxWin::TNoBoxWin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NoBoxWin"));
    setFixedSize(278, 364);

    lbSafeBoxes = new QListWidget(this);
    lbSafeBoxes->setObjectName(QStringLiteral("lbSafeBoxes"));
    lbSafeBoxes->setGeometry(8, 8, 257, 305);
    lbSafeBoxes->addItems({QString(), QString(), QString()});
    lbSafeBoxes->setEnabled(false);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(49, 319, 85, 35);
    btnOK->setDefault(true);
    btnOK->setEnabled(false);

    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(140, 319, 85, 35);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TNoBoxWin::FormCreate()
{
    setWindowTitle(QStringLiteral("Select SafeBox"));
    btnOK->setText(QStringLiteral("O&K"));
    btnCancel->setText(QStringLiteral("Cancel"));
}
