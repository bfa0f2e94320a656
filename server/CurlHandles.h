#pragma once

#include <curl/curl.h>

#include <utility>

// Move-only owners of libcurl resources. Each frees its resource exactly once,
// also when moved from or assigned over.

class TCurlEasy
{
public:
    TCurlEasy() = default;
    explicit TCurlEasy(CURL* handle) : FHandle(handle) {}
    ~TCurlEasy() { reset(); }

    TCurlEasy(const TCurlEasy&) = delete;
    TCurlEasy& operator=(const TCurlEasy&) = delete;
    TCurlEasy(TCurlEasy&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
    TCurlEasy& operator=(TCurlEasy&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.FHandle, nullptr));
        return *this;
    }

    CURL* get() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }
    void reset(CURL* handle = nullptr)
    {
        if (FHandle)
            curl_easy_cleanup(FHandle);
        FHandle = handle;
    }

private:
    CURL* FHandle = nullptr;
};

class TCurlSlist
{
public:
    TCurlSlist() = default;
    ~TCurlSlist() { curl_slist_free_all(FList); }

    TCurlSlist(const TCurlSlist&) = delete;
    TCurlSlist& operator=(const TCurlSlist&) = delete;
    TCurlSlist(TCurlSlist&& other) noexcept : FList(std::exchange(other.FList, nullptr)) {}
    TCurlSlist& operator=(TCurlSlist&& other) noexcept
    {
        if (this != &other) {
            curl_slist_free_all(FList);
            FList = std::exchange(other.FList, nullptr);
        }
        return *this;
    }

    // Appends a copy of the line; false when libcurl could not allocate it (the
    // list is then unchanged).
    bool append(const char* line)
    {
        curl_slist* grown = curl_slist_append(FList, line);
        if (!grown)
            return false;
        FList = grown;
        return true;
    }

    curl_slist* get() const { return FList; }

private:
    curl_slist* FList = nullptr;
};

// curl_global_init, done once per process before the first handle is made.
void EnsureCurlGlobalInit();

// The TLS session cache that every handle of the process shares, so that each
// new login to a server it has spoken to resumes a TLS session instead of a
// full handshake (the import logs in afresh for every account). Only the TLS
// layer's sessions are shared: cookies and connections stay with each handle.
// libcurl resumes a session only for the same host, port and TLS settings.
CURLSH* SharedTlsSessions();

// Handles of sessions that have ended, each with the connection it may still
// hold open. The import logs in afresh for every account; a new session that
// takes one of these skips the TCP and TLS handshakes when its server is the
// same. libcurl reuses a connection only for the same host, port and TLS
// settings, so any handle serves any session.
//
// A handle given back here must have no pointers into its old owner left set.
// One taken still has its last owner's options and cookies: the taker sets
// every option it relies on and clears the cookies. (curl_easy_reset would
// lose track of the cookie engine's list in libcurl 7.88 and leak it.) Empty
// when none is kept.
TCurlEasy TakeIdleHandle();
void KeepIdleHandle(TCurlEasy easy);
