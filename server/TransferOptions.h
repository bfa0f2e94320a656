#pragma once

#include <QString>

#include <cstdint>

// How long a session waits and how much it keeps. The defaults bound every
// wait a user sits through; tests shorten them.
struct TTransferOptions
{
    // A file of trusted CA certificates, the only ones trusted; empty means
    // SSL_CERT_FILE and SSL_CERT_DIR when set, else the system's store.
    QString CaFile;
    // Giving up on a server that does not accept the connection.
    long ConnectTimeoutMs = 15000;
    // Giving up on a transfer slower than LowSpeedBytes per second for
    // LowSpeedSeconds (a server that went silent).
    long LowSpeedBytes = 1;
    long LowSpeedSeconds = 30;
    // Giving up on a whole request, connection included (a server that drips).
    long TotalTimeoutMs = 120000;
    // Replies longer than this fail instead of filling memory.
    std::int64_t MaxReplyBytes = 16 * 1024 * 1024;
};

// What every new session starts with. Set once at start-up (or by a test)
// before sessions are made.
TTransferOptions& DefaultTransferOptions();
