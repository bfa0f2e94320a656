#include "dialogs/Reports.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTextEdit>

TReportWin::TReportWin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportWin"));
    resize(437, 540);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    memReport = new QTextEdit(this);
    memReport->setObjectName(QStringLiteral("memReport"));
    memReport->setReadOnly(true);
    memReport->setLineWrapMode(QTextEdit::NoWrap);

    auto* layout = new QGridLayout(this);
    layout->addWidget(memReport, 0, 0);
    layout->addWidget(btnOK, 1, 0, Qt::AlignHCenter);
    setTabOrder(memReport, btnOK);

    FormCreate();
}

void TReportWin::FormCreate()
{
    setWindowTitle(QStringLiteral("Report"));
    btnOK->setText(QStringLiteral("O&K"));
}
