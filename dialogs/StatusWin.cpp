#include "dialogs/StatusWin.h"

#include "dialogs/DesktopFonts.h"
#include "dialogs/WindowPlacement.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TExportingStatus::TExportingStatus(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("ExportingStatus"));
    setFont(DesktopFont(QFontDatabase::GeneralFont));

    stAccount = new QLabel(QStringLiteral("..."), this);
    stAccount->setObjectName(QStringLiteral("stAccount"));
    stAccount->setAlignment(Qt::AlignCenter);
    // A long account name must not widen the window.
    stAccount->setMinimumWidth(1);
    stAccount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Account titles come from the file: never markup.
    stAccount->setTextFormat(Qt::PlainText);

    btnAbort = new QPushButton(this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    btnAbort->setMinimumSize(75, 25);
    btnAbort->setCursor(Qt::ArrowCursor);
    connect(btnAbort, &QPushButton::clicked, this, &TExportingStatus::btnAbortClick);

    stOK = new QLabel(QStringLiteral("0"), this);
    stOK->setObjectName(QStringLiteral("stOK"));

    stError = new QLabel(QStringLiteral("0"), this);
    stError->setObjectName(QStringLiteral("stError"));

    labOK = new QLabel(this);
    labOK->setObjectName(QStringLiteral("labOK"));

    labError = new QLabel(this);
    labError->setObjectName(QStringLiteral("labError"));

    // Each label shares its row with its count, so the two stand on one line
    // in any font.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setVerticalSpacing(8);
    grid->addWidget(stAccount, 0, 0, 1, 2);
    grid->setRowMinimumHeight(1, 8);
    grid->addWidget(labOK, 2, 0);
    grid->addWidget(stOK, 2, 1);
    grid->addWidget(labError, 3, 0);
    grid->addWidget(stError, 3, 1);
    grid->setRowStretch(4, 1);
    grid->addWidget(btnAbort, 5, 0, 1, 2, Qt::AlignHCenter);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 32);

    FormCreate();
    // Fixed: the design's size, or more where the desktop's font needs it.
    setFixedSize(QSize(455, 156).expandedTo(sizeHint()));
}

void TExportingStatus::FormCreate()
{
    setWindowTitle(QStringLiteral("Importing"));
    btnAbort->setText(QStringLiteral("Abort"));
    labOK->setText(QStringLiteral("OK:"));
    labError->setText(QStringLiteral("Error:"));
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
