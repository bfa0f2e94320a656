#pragma once

#include "app/BrowserOpener.h"
#include "app/Main4Csv.h"
#include "app/Startup.h"
#include "server/TransferOptions.h"
#include "tests/core/Mentions.h"
#include "tests/support/DevServerFixture.h"
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

// Runs act once the window is on screen: for modal windows that the code under
// test opens and waits on. Polls until then; never sleeps.
inline void WhenShown(QWidget* window, std::function<void()> act)
{
    auto* timer = new QTimer(window);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, window, [timer, window, act = std::move(act)] {
        if (!window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

// Every text that the program's windows show or hold for showing: titles,
// hints, labels, edits as displayed, buttons, lists, rich text, and every
// cell, hint and header of the item views.
inline QStringList ShownTexts()
{
    QStringList texts;
    const auto addModel = [&texts](const QAbstractItemModel* model) {
        for (int c = 0; c < model->columnCount(); ++c) {
            for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
                texts << model->headerData(c, Qt::Horizontal, role).toString();
        }
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c) {
                for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::EditRole)})
                    texts << model->data(model->index(r, c), role).toString();
            }
        }
    };
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (QWidget* widget : widgets) {
            texts << widget->windowTitle() << widget->toolTip();
            if (auto* label = qobject_cast<QLabel*>(widget))
                texts << label->text();
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                texts << edit->displayText();
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                texts << button->text();
            if (auto* text = qobject_cast<QTextEdit*>(widget))
                texts << text->toPlainText();
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                texts << combo->currentText();
            if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model())
                addModel(view->model());
        }
    }
    return texts;
}

// The program's windows over a settings file of their own, with the message
// boxes, the file dialog and the browser answered by the test.
struct TWindowsUnderTest
{
    QTemporaryDir dir;
    std::unique_ptr<TMainWin4Csv> main;

    // Over the given settings file, or one of its own in dir.
    explicit TWindowsUnderTest(const QString& settingsPath = QString())
    {
        MessageBox::SetTestMode(true);
        MessageBox::TakeShown();
        BrowserOpener::SetTestMode(true, true);
        main = CreateWindows(settingsPath.isEmpty() ? dir.filePath(QStringLiteral("csvtovmr.ini")) : settingsPath);
        main->show();
        // The first activation reads the settings into the login edits; let it
        // happen now rather than in the middle of a test that has filled them.
        main->activateWindow();
        if (!QTest::qWaitFor([this] { return main->FirstActivationDone(); }, 5000))
            QTest::qFail("the main window's first activation never came", __FILE__, __LINE__);
    }

    ~TWindowsUnderTest()
    {
        main.reset();
        BrowserOpener::SetTestMode(false);
        MessageBox::SetTestMode(false);
    }

    void LogIn(const DevServerFixture& server, const QString& password = DevServerFixture::kPassword)
    {
        main->edtVmrUrl->setText(QString::fromStdString(server.baseUrl()));
        main->edtVmrDomain->clear();
        main->edtVmrUsername->setText(QString::fromLatin1(DevServerFixture::kUser));
        main->edtVmrPswd->setText(password);
        main->edtVmrAccessKey->setText(QString::fromLatin1(DevServerFixture::kAccessKey));
    }

    // Loads a CSV file of name, login and password columns through the Load button.
    bool LoadCsv(const QByteArray& csv)
    {
        const QString path = dir.filePath(QStringLiteral("accounts.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size())
            return false;
        file.close();
        main->edtCsvFile->setText(path);
        main->cbxName->setCurrentIndex(1);
        main->cbxLoginName->setCurrentIndex(2);
        main->cbxPassword->setCurrentIndex(3);
        if (!main->btnLoad->isEnabled())
            return false;
        main->btnLoad->click();
        return true;
    }
};

// Windows that are on screen apart from the main window.
inline QStringList StrayWindows(const QWidget* main)
{
    QStringList names;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != main && top->isVisible())
            names << top->objectName() + QStringLiteral(" ") + top->windowTitle();
    }
    return names;
}
