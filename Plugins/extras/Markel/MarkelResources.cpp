#include "MarkelResources.h"

#include <QtGlobal>

// Outside any namespace: the macro declares the generated registration function.
static void registerMarkelResources()
{
    Q_INIT_RESOURCE(Markel);
}

namespace MarkelResources {

void init()
{
    static const bool registered = (registerMarkelResources(), true);
    (void)registered;
}

} // namespace MarkelResources
