// Sanitizer defaults of every fuzz target (the environment's options still win). A small
// quarantine and no filling of new blocks make a run several times faster: most of a run's time
// would otherwise go into faulting in fresh pages, while a freed block is still caught when used
// within the next few megabytes of allocations.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=8:max_malloc_fill_size=0";
}
