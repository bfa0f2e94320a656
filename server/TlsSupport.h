#pragma once

#include <functional>

// Whether the HTTP layer can speak TLS. With libcurl that is a build property
// (a TLS backend compiled in); a login asks before it creates anything.
bool TlsAvailable();

// Replaces the question by the given one; an empty function restores the real
// check. For tests that need a machine without TLS.
void OverrideTlsAvailability(std::function<bool()> check);
