#include "TintaraFilters.h"

#include "SfFilterManipColor.h"
#include "SfFilterManipColorSelect.h"

#include <QColor>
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
         // Carried by its change commands, which the undo stack does not merge: each colour a line
         // is dragged through is its own undo step.
         true,
         {{"Enabled", Int, Constant, QVariant(1)},
          {"VGamma", Double, Linear, QVariant(1.0)},
          {"SGamma", Double, Linear, QVariant(1.0)},
          {"TargR", Int, Linear, QVariant(65535)},
          {"TargG", Int, Linear, QVariant(65535)},
          {"AutoC", Int, Hold, QVariant(0)},
          {"AutoS", Int, Hold, QVariant(0)},
          {"TargB", Int, Linear, QVariant(65535)}}},
        {ColorThresholdFilterType,
         "SfFilterManipColorSelect",
         QT_TRANSLATE_NOOP("SfFilterManipColorSelect", "Color threshold"),
         QT_TRANSLATE_NOOP("SfFilterManipColorSelect", "Color threshold"),
         ":/Icon_ColorSel.svg",
         // Carried by its change commands, which the undo stack does not merge: each size a slider
         // is dragged through is its own undo step (a range line commits once, when it is let go).
         true,
         {{"Enabled", Int, Constant, QVariant(1)},
          {"LSource", Int, Linear, QVariant(0)},
          {"SSource", Int, Linear, QVariant(0)},
          {"HSource", Int, Linear, QVariant(0)},
          {"DestColor", QMetaType::QColor, Hold, QVariant(QColor(255, 255, 255))},
          {"LLo", Int, Linear, QVariant(0)},
          {"LHi", Int, Linear, QVariant(4095)},
          {"SLo", Int, Linear, QVariant(0)},
          {"SHi", Int, Linear, QVariant(4095)},
          {"HLo", Int, Linear, QVariant(0)},
          {"HHi", Int, Linear, QVariant(4095)},
          {"Smooth", Int, Linear, QVariant(0)},
          {"Open", Int, Linear, QVariant(0)},
          {"UseBkgr", QMetaType::Bool, Hold, QVariant(true)},
          {"BkgrColor", QMetaType::QColor, Hold, QVariant(QColor(0, 0, 0))},
          {"AThr", QMetaType::Bool, Hold, QVariant(true)},
          {"Model", Int, Constant, QVariant(0)},
          {"GrSource", Int, Linear, QVariant(49151)},
          {"RSource", Int, Linear, QVariant(49151)},
          {"GSource", Int, Linear, QVariant(49151)},
          {"BSource", Int, Linear, QVariant(49151)},
          {"GrLo", Int, Linear, QVariant(32767)},
          {"GrHi", Int, Linear, QVariant(65535)},
          {"RLo", Int, Linear, QVariant(32767)},
          {"RHi", Int, Linear, QVariant(65535)},
          {"GLo", Int, Linear, QVariant(32767)},
          {"GHi", Int, Linear, QVariant(65535)},
          {"BLo", Int, Linear, QVariant(32767)},
          {"BHi", Int, Linear, QVariant(65535)}}},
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
        {"Color selector", &makeTintara<SfFilterManipColorSelect>},
    };
    initResources();
    return list;
}

} // namespace Tintara
