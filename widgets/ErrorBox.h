#pragma once

#include <QString>

#include <exception>
#include <utility>

// The default error handler: the exception being handled, in an error box
// captioned with the application's title. Call only inside a catch block.
void ShowCurrentException();
void ShowErrorBox(const QString& message);

// Runs a handler and hands anything it throws to the default error handler
// before the exception can unwind through Qt's own frames, which are built
// without exception support and would leak or skip their clean-up.
template <class F> void RunGuarded(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (...) {
        ShowCurrentException();
    }
}

// A slot that runs obj->method() guarded; any arguments of the signal are dropped.
template <class T> auto Guarded(T* obj, void (T::*method)())
{
    return [obj, method] { RunGuarded([obj, method] { (obj->*method)(); }); };
}
