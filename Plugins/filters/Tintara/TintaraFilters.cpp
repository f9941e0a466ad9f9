#include "TintaraFilters.h"

#include <QtGlobal>

// Outside any namespace: the macro declares the generated registration function.
static void registerTintaraResources()
{
    Q_INIT_RESOURCE(Tintara);
}

namespace Tintara {

void initResources()
{
    static const bool registered = (registerTintaraResources(), true);
    (void)registered;
}

const QList<SfFilterFeature>& features()
{
    // The colour filters' manipulators come with their colour panels; until then these keys make
    // nothing.
    static const QList<SfFilterFeature> list{
        {"Color correction", nullptr},
        {"Color selector", nullptr},
    };
    initResources();
    return list;
}

} // namespace Tintara
