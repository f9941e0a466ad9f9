/*
 * Builds the descriptor table of the plug-in's seven filter types once, and a feature list that
 * maps seven keys to functions making a new manipulator. filterTable registers the Qt resource
 * that holds the icons before it builds the table. filterDescr then looks a row up by type in that
 * table. Both lists are function-local statics, so they are made on first use and shared by every
 * later caller.
 */
#include "SievraFilters.h"

#include "SfFilterManipAdaptTresh.h"
#include "SfFilterManipBlur.h"
#include "SfFilterManipDegauss.h"
#include "SfFilterManipDilate.h"
#include "SfFilterManipDistance.h"
#include "SfFilterManipOpen.h"
#include "SfFilterManipSep.h"

#include <QtGlobal>

// Outside any namespace: the macro declares the generated registration function. Registering
// again changes nothing.
static void registerSievraResources()
{
    Q_INIT_RESOURCE(Sievra);
}

namespace Sievra {

namespace {

// Short aliases for the parameter value types and keyframe modes, so that each parameter in the
// table fits on one line.
constexpr auto Int = QMetaType::Int;
constexpr auto Bool = QMetaType::Bool;
constexpr auto Double = QMetaType::Double;
constexpr auto Linear = ParamDescr::KeyframeLinear;
constexpr auto Hold = ParamDescr::KeyframeHold;
constexpr auto Constant = ParamDescr::KeyframeConstant;

// Each row holds the type, the manipulator's class name, translatable long and short titles, the
// icon's resource path, a flag that is false only for channel separation, and the parameters. The
// parameters' order must match the index enums in the header, since the filters read values by
// those indexes.
QList<SfFilterDescr> makeTable()
{
    // Every type's first parameter is "Enabled": constant, and 1 by default. Dilate/Erode and
    // Open/Close share the same two-parameter list, so MorphCount addresses "Dilate" in both.
    const SfFilterParam enabled{"Enabled", Int, Constant, QVariant(1)};
    const QList<SfFilterParam> morph{enabled, {"Dilate", Int, Linear, QVariant(0)}};
    return {
        {ChannelSeparationFilterType,
         "SfFilterManipSep",
         QT_TRANSLATE_NOOP("SfFilterManipSep", "Channel separation"),
         QT_TRANSLATE_NOOP("SfFilterManipSep", "Channel selection"),
         ":/Icon_ChanSep.svg",
         // Every pick of a channel is a step of its own.
         false,
         {enabled, {"Channel", Int, Hold, QVariant(int(ChannelLightness))}, {"Invert", Bool, Hold, QVariant(false)}}},
        {BlurFilterType,
         "SfFilterManipBlur",
         QT_TRANSLATE_NOOP("SfFilterManipBlur", "Blur + Enhance"),
         QT_TRANSLATE_NOOP("SfFilterManipBlur", "Blur"),
         ":/Icon_Blur.svg",
         true,
         {enabled, {"Enhance", Bool, Hold, QVariant(false)}, {"Blur", Int, Linear, QVariant(1)}}},
        {AdaptiveThresholdFilterType,
         "SfFilterManipAdaptTresh",
         QT_TRANSLATE_NOOP("SfFilterManipAdaptTresh", "Adaptive Thresholding"),
         QT_TRANSLATE_NOOP("SfFilterManipAdaptTresh", "Adapt. threshold"),
         ":/Icon_AdaptThresh.svg",
         true,
         {enabled, {"Size", Int, Linear, QVariant(5)}, {"Min", Double, Linear, QVariant(12.8)}}},
        {DilateErodeFilterType, "SfFilterManipDilate", QT_TRANSLATE_NOOP("SfFilterManipDilate", "Dilation and Erosion"),
         QT_TRANSLATE_NOOP("SfFilterManipDilate", "Dilate/Erode"), ":/Icon_Dilate.svg", true, morph},
        {OpenCloseFilterType, "SfFilterManipOpen", QT_TRANSLATE_NOOP("SfFilterManipOpen", "Opening and Closing"),
         QT_TRANSLATE_NOOP("SfFilterManipOpen", "Open/Close"), ":/Icon_Open.svg", true, morph},
        {DeconvolutionFilterType,
         "SfFilterManipDegauss",
         QT_TRANSLATE_NOOP("SfFilterManipDegauss", "Deconvolution"),
         QT_TRANSLATE_NOOP("SfFilterManipDegauss", "Deconvolution"),
         ":/Icon_Degauss.svg",
         true,
         {enabled, {"Threshold", Int, Linear, QVariant(2)}, {"Method", Int, Hold, QVariant(int(MethodLR))}}},
        {ObjectSeparationFilterType,
         "SfFilterManipDistance",
         QT_TRANSLATE_NOOP("SfFilterManipDistance", "Object separation"),
         QT_TRANSLATE_NOOP("SfFilterManipDistance", "Object separator"),
         ":/Icon_Distance.svg",
         true,
         {enabled, {"Type", Int, Hold, QVariant(int(TypeFilled))}, {"Det", Int, Linear, QVariant(10)}}},
    };
}

// One instantiation per manipulator class, so the feature list can hold plain function pointers of
// a single signature.
template <class Manipulator> VnFilterManipulator* make(QObject* aParent)
{
    return new Manipulator(aParent);
}

} // namespace

const QList<SfFilterDescr>& filterTable()
{
    // The comma operator runs the resource registration before makeTable. Because a static is
    // initialised once, registration happens once, before any caller can read a row's icon path.
    static const QList<SfFilterDescr> table = (registerSievraResources(), makeTable());
    return table;
}

// Linear search over the seven rows. An unknown type asserts in debug builds and, where asserts
// are compiled out, gets the first row (channel separation), so the returned reference always
// refers to a row.
const SfFilterDescr& filterDescr(int aType)
{
    for (const SfFilterDescr& row : filterTable()) {
        if (row.theType == aType)
            return row;
    }
    // Only the filters of this plug-in ask, each for its own type.
    Q_ASSERT_X(false, "Sievra::filterDescr", "a type without a row");
    return filterTable().constFirst();
}

const QList<SfFilterFeature>& features()
{
    // The keys are strings of their own, separate from the descriptor titles, so renaming a title
    // leaves the keys as they are.
    static const QList<SfFilterFeature> list{
        {"Channel separation", &make<SfFilterManipSep>},
        {"Blur and enhance", &make<SfFilterManipBlur>},
        {"Adaptive threshold", &make<SfFilterManipAdaptTresh>},
        {"Dilate_Erode", &make<SfFilterManipDilate>},
        {"Open_Close", &make<SfFilterManipOpen>},
        {"Degauss", &make<SfFilterManipDegauss>},
        {"Object separator", &make<SfFilterManipDistance>},
    };
    return list;
}

} // namespace Sievra
