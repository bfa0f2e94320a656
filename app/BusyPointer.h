#pragma once

// The application-wide busy pointer while the program waits on the network.
// Set(false) brings back the pointer that was there before; so does the
// destructor when the pointer is still busy.
class TBusyPointer
{
public:
    explicit TBusyPointer(bool busy = true);
    ~TBusyPointer();
    TBusyPointer(const TBusyPointer&) = delete;
    TBusyPointer& operator=(const TBusyPointer&) = delete;

    void Set(bool busy);
    bool Busy() const { return FBusy; }

private:
    bool FBusy = false;
};

// The normal pointer while a window or message waits for the user, the busy
// one again afterwards.
class TNormalPointerWhile
{
public:
    explicit TNormalPointerWhile(TBusyPointer& pointer);
    ~TNormalPointerWhile();
    TNormalPointerWhile(const TNormalPointerWhile&) = delete;
    TNormalPointerWhile& operator=(const TNormalPointerWhile&) = delete;

private:
    TBusyPointer& FPointer;
    bool FWasBusy;
};
