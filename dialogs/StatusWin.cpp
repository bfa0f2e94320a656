#include "dialogs/StatusWin.h"

#include "dialogs/WindowPlacement.h"

#include <QLabel>
#include <QPushButton>

TExportingStatus::TExportingStatus(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("ExportingStatus"));
    setFixedSize(455, 156);
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    stAccount = new QLabel(QStringLiteral("..."), this);
    stAccount->setObjectName(QStringLiteral("stAccount"));
    stAccount->setGeometry(16, 16, 418, 17);
    stAccount->setAlignment(Qt::AlignCenter);
    // Account titles come from the file: never markup.
    stAccount->setTextFormat(Qt::PlainText);

    btnAbort = new QPushButton(this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    btnAbort->setGeometry(176, 113, 75, 25);
    btnAbort->setCursor(Qt::ArrowCursor);
    connect(btnAbort, &QPushButton::clicked, this, &TExportingStatus::btnAbortClick);

    stOK = new QLabel(QStringLiteral("0"), this);
    stOK->setObjectName(QStringLiteral("stOK"));
    stOK->setGeometry(56, 56, 378, 17);

    stError = new QLabel(QStringLiteral("0"), this);
    stError->setObjectName(QStringLiteral("stError"));
    stError->setGeometry(56, 80, 378, 17);

    labOK = new QLabel(this);
    labOK->setObjectName(QStringLiteral("labOK"));
    labOK->move(16, 56);

    labError = new QLabel(this);
    labError->setObjectName(QStringLiteral("labError"));
    labError->move(16, 80);

    FormCreate();
}

void TExportingStatus::FormCreate()
{
    setWindowTitle(QStringLiteral("Importing"));
    btnAbort->setText(QStringLiteral("Abort"));
    labOK->setText(QStringLiteral("OK:"));
    labOK->adjustSize();
    labError->setText(QStringLiteral("Error:"));
    labError->adjustSize();
}

void TExportingStatus::btnAbortClick()
{
    // The run looks at the flag between accounts; the window goes on as it is.
    Aborted = true;
}

void TExportingStatus::showEvent(QShowEvent* event)
{
    CentreOverParent(this);
    QWidget::showEvent(event);
}
