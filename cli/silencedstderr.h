// Standard error silenced while a library that prints its own errors there (libpng) works.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Sends standard error to /dev/null for the lifetime of the object. Only for work on the
// main thread while no other thread prints.
class SilencedStandardError {
public:
    SilencedStandardError()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~SilencedStandardError()
    {
        if (m_saved < 0)
            return;
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    SilencedStandardError(const SilencedStandardError&) = delete;
    SilencedStandardError& operator=(const SilencedStandardError&) = delete;

private:
    int m_saved = -1;
};

