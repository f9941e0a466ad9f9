#pragma once

#include <csignal>

#include <sys/resource.h>

// A disk that fills up: a process-wide limit on the size of any file written, past which writes
// fail with EFBIG (SIGXFSZ, which would end the program, is ignored meanwhile). Needs no rights;
// both are restored at the end of the scope. Nothing else of the test program may write files
// meanwhile.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t aBytes)
    {
        getrlimit(RLIMIT_FSIZE, &theOld);
        theOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = theOld;
        limit.rlim_cur = aBytes;
        theSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &theOld);
        std::signal(SIGXFSZ, theOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isSet() const { return theSet; }

private:
    rlimit theOld{};
    void (*theOldHandler)(int) = nullptr;
    bool theSet = false;
};
