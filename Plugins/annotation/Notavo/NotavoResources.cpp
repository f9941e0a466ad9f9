#include "NotavoResources.h"

#include <QtGlobal>

// Outside any namespace: the macro declares the generated registration function.
static void registerNotavoResources()
{
    Q_INIT_RESOURCE(Notavo);
}

namespace NotavoResources {

void init()
{
    static const bool registered = (registerNotavoResources(), true);
    (void)registered;
}

} // namespace NotavoResources
