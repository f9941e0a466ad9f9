#include "TintaraFilters.h"

#include "SfFilterManipColor.h"

#include <QtGlobal>

// Outside any namespace: the macro declares the generated registration function.
static void registerTintaraResources()
{
    Q_INIT_RESOURCE(Tintara);
}

namespace Tintara {

namespace {

QList<SfFilterDescr> makeTintaraTable()
{
    constexpr auto Int = QMetaType::Int;
    constexpr auto Double = QMetaType::Double;
    constexpr auto Linear = ParamDescr::KeyframeLinear;
    constexpr auto Hold = ParamDescr::KeyframeHold;
    constexpr auto Constant = ParamDescr::KeyframeConstant;
    return {
        {ColorCorrectionFilterType,
         "SfFilterManipColor",
         QT_TRANSLATE_NOOP("SfFilterManipColor", "Color correction"),
         QT_TRANSLATE_NOOP("SfFilterManipColor", "Color"),
         ":/Icon_ColorCorr.svg",
         // A line dragged through many colours makes one undo step.
         true,
         {{"Enabled", Int, Constant, QVariant(1)},
          {"VGamma", Double, Linear, QVariant(1.0)},
          {"SGamma", Double, Linear, QVariant(1.0)},
          {"TargR", Int, Linear, QVariant(65535)},
          {"TargG", Int, Linear, QVariant(65535)},
          {"AutoC", Int, Hold, QVariant(0)},
          {"AutoS", Int, Hold, QVariant(0)},
          {"TargB", Int, Linear, QVariant(65535)}}},
    };
}

const QList<SfFilterDescr>& tintaraTable()
{
    static const QList<SfFilterDescr> table = (initResources(), makeTintaraTable());
    return table;
}

template <class Manipulator> VnFilterManipulator* makeTintara(QObject* aParent)
{
    return new Manipulator(aParent);
}

} // namespace

void initResources()
{
    static const bool registered = (registerTintaraResources(), true);
    (void)registered;
}

const SfFilterDescr& filterDescr(int aType)
{
    for (const SfFilterDescr& row : tintaraTable()) {
        if (row.theType == aType)
            return row;
    }
    // Only the filters of this plug-in ask, each for its own type.
    Q_ASSERT_X(false, "Tintara::filterDescr", "a type without a row");
    return tintaraTable().constFirst();
}

const QList<SfFilterFeature>& features()
{
    static const QList<SfFilterFeature> list{
        {"Color correction", &makeTintara<SfFilterManipColor>},
        // The colour threshold comes with its own panel; until then its key makes nothing.
        {"Color selector", nullptr},
    };
    initResources();
    return list;
}

} // namespace Tintara
