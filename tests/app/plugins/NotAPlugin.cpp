// A shared library that is no plug-in: it exports no plug-in instance.
extern "C" int tavrelTestNotAPlugin()
{
    return 42;
}
