#pragma once

#include <QApplication>

// The program's application object. Qt does not let an exception cross its event
// loop, so notify() is the one place where an exception that leaves an event
// handler is caught: it is shown in the error box and the program goes on.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
