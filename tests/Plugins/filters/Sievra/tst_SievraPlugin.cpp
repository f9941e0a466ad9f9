// Sievra and Tintara as plug-ins: loading, their keys, the filter types they register.
#include "SfFilterFeatures.h"
#include "SievraTestSupport.h"
#include "TintaraFilters.h"
#include "VnFilterManipulatorPluginInterface.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <memory>

using namespace SievraTest;

namespace {

// Checks how Sievra's and Tintara's manipulators are reached by key: through Sievra's feature
// table directly, and through built plug-in libraries loaded from a Filters folder with
// QPluginLoader. It checks that every listed image in both libraries' resources exists and draws
// without a toolkit message. Each Sievra type must register its manipulator, names, icon,
// parameter descriptor and typed defaults with the kernel data singleton. A second manipulator for
// an already registered type must be refused. kSievraKeys is the exact feature list, in the order
// the tests index by type.
const QStringList kSievraKeys{"Channel separation", "Blur and enhance", "Adaptive threshold", "Dilate_Erode",
                              "Open_Close",         "Degauss",          "Object separator"};

struct Answer
{
    const char* name;
    int type; // 0: false and a null manipulator
};

// Loads a built plug-in from a Filters folder of its own, as the program does.
class LoadedPlugin
{
public:
    // The built file is copied into a temporary Filters folder and loaded from there. A failed
    // copy or load leaves theInterface null, and the callers assert against that null with the
    // loader's error.
    explicit LoadedPlugin(const char* aBuilt)
    {
        const QString folder = QDir(theDir.path()).filePath("Filters");
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QFileInfo(QString::fromLocal8Bit(aBuilt)).fileName());
        EXPECT_TRUE(QFile::copy(QString::fromLocal8Bit(aBuilt), path));
        theLoader.setFileName(path);
        theInterface = qobject_cast<VnFilterManipulatorPluginInterface*>(theLoader.instance());
    }
    // Unloading happens in the destructor body, before the members are destroyed. theLoader is
    // declared after theDir, so it is also destroyed before the temporary folder is removed.
    ~LoadedPlugin() { theLoader.unload(); }

    VnFilterManipulatorPluginInterface* theInterface = nullptr;
    QTemporaryDir theDir;
    QPluginLoader theLoader;
};

// The plug-in's two calls, answered from its feature table as the plug-in object does.
class SievraCalls : public VnFilterManipulatorPluginInterface
{
public:
    // The key list and the keys accepted for creation both come from the one feature table.
    QStringList featureList() const override { return SfFilterFeatures::names(Sievra::features()); }
    bool createManipulator(const QString& aName, VnFilterManipulator** aManipulator, QObject* aParent) override
    {
        return SfFilterFeatures::create(Sievra::features(), aName, aManipulator, aParent);
    }
};

void checkAnswers(VnFilterManipulatorPluginInterface* aPlugin, const std::vector<Answer>& anAnswers)
{
    for (const Answer& a : anAnswers) {
        SCOPED_TRACE(a.name);
        // A non-null sentinel, so a refused key must actively write null into the out-parameter.
        VnFilterManipulator* made = reinterpret_cast<VnFilterManipulator*>(0x1);
        // The parent on the stack owns the created manipulator, which the test asserts, and
        // deletes it at the end of each iteration.
        QObject parent;
        const bool created = aPlugin->createManipulator(QString::fromUtf8(a.name), &made, &parent);
        EXPECT_EQ(created, a.type != 0);
        if (a.type == 0) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getFilterType(), a.type);
        EXPECT_EQ(made->parent(), &parent);
    }
}

// Each exact key maps to its type, in feature-list order; every other key must be refused.
const std::vector<Answer> kSievraAnswers{
    {"Channel separation", ChannelSeparationFilterType},
    {"Blur and enhance", BlurFilterType},
    {"Adaptive threshold", AdaptiveThresholdFilterType},
    {"Dilate_Erode", DilateErodeFilterType},
    {"Open_Close", OpenCloseFilterType},
    {"Degauss", DeconvolutionFilterType},
    {"Object separator", ObjectSeparationFilterType},
    // Keys are compared exactly: no other case, no title, nothing empty.
    {"channel separation", 0},
    {"Channel Separation", 0},
    {"Channel separation ", 0},
    {"Blur + Enhance", 0},
    {"Dilation and Erosion", 0},
    {"", 0},
    {"Deconvolution", 0},
    {"Object separation", 0},
};

// This is a global because Qt's message handler is a plain function with no context argument.
QStringList theComplaints;
void collectComplaint(QtMsgType, const QMessageLogContext&, const QString& aMessage)
{
    theComplaints << aMessage;
}

} // namespace

TEST(SievraPlugin, KeysAndManipulatorsThroughTheLibrary)
{
    SievraCalls plugin;
    EXPECT_EQ(plugin.featureList(), kSievraKeys);
    checkAnswers(&plugin, kSievraAnswers);
    // A null out-parameter must make creation fail even for a valid key.
    EXPECT_FALSE(plugin.createManipulator("Blur and enhance", nullptr, nullptr));
}

TEST(SievraPlugin, LoadsFromAFiltersFolder)
{
#ifndef TAVREL_SIEVRA_PLUGIN
    GTEST_SKIP() << "this tree builds no plug-ins";
#else
    // TAVREL_SIEVRA_PLUGIN and TAVREL_TINTARA_PLUGIN give the built libraries' paths; without the
    // first, the test is skipped.
    LoadedPlugin sievra(TAVREL_SIEVRA_PLUGIN);
    ASSERT_NE(sievra.theInterface, nullptr) << sievra.theLoader.errorString().toStdString();
    // The loader's metadata must name the same interface id the host expects.
    EXPECT_EQ(sievra.theLoader.metaData().value("IID").toString(), VnFilterManipulatorPluginInterface_iid);
    EXPECT_EQ(sievra.theInterface->featureList(), kSievraKeys);
    checkAnswers(sievra.theInterface, kSievraAnswers);

    LoadedPlugin tintara(TAVREL_TINTARA_PLUGIN);
    ASSERT_NE(tintara.theInterface, nullptr) << tintara.theLoader.errorString().toStdString();
    EXPECT_EQ(tintara.theInterface->featureList(), QStringList({"Color correction", "Color selector"}));
    // Tintara must refuse a key that Sievra accepts.
    checkAnswers(tintara.theInterface, {{"Color correction", ColorCorrectionFilterType},
                                        {"Color selector", ColorThresholdFilterType},
                                        {"Blur and enhance", 0}});
#endif
}

TEST(SievraPlugin, ImagesOfBothPluginsAreRegistered)
{
    // These two calls come first, and every ':/' path below is then expected to exist.
    Sievra::filterTable();
    Tintara::initResources();
    for (const char* name : {":/Icon_ChanSep.svg", ":/Icon_Blur.svg", ":/Icon_AdaptThresh.svg", ":/Icon_Open.svg",
                             ":/Icon_Dilate.svg", ":/Icon_Degauss.svg", ":/Icon_Distance.svg", ":/Icon_ColorCorr.svg",
                             ":/Icon_ColorSel.svg", ":/AutoContrast.svg", ":/AutoSatur.svg", ":/AutoWB.svg",
                             ":/BWThresh.svg", ":/RGBThresh.svg", ":/HSVThresh.svg"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(name)));
        // The toolkit draws every image without complaint.
        theComplaints.clear();
        // The handler is swapped in only around the drawing and the previous one is restored, so
        // messages from elsewhere are not collected.
        const QtMessageHandler previous = qInstallMessageHandler(collectComplaint);
        const bool drawn = !QIcon(QString::fromLatin1(name)).pixmap(32, 32).isNull();
        qInstallMessageHandler(previous);
        EXPECT_TRUE(drawn);
        EXPECT_TRUE(theComplaints.isEmpty()) << theComplaints.join("; ").toStdString();
    }
}

TEST_F(SievraFixture, EachTypeRegistersItsDescriptorAndDefaults)
{
    using K = ParamDescr::KeyframeType;
    struct Param
    {
        const char* name;
        QMetaType::Type type;
        K keyframes;
        QVariant value;
    };
    // Every type declares Enabled first, as a constant int defaulting to 1.
    const Param enabled{"Enabled", QMetaType::Int, ParamDescr::KeyframeConstant, 1};
    const struct Case
    {
        int type;
        const char *title, *shortName, *icon;
        QList<Param> params;
    } cases[] = {
        {ChannelSeparationFilterType,
         "Channel separation",
         "Channel selection",
         ":/Icon_ChanSep.svg",
         {enabled,
          {"Channel", QMetaType::Int, ParamDescr::KeyframeHold, 5},
          {"Invert", QMetaType::Bool, ParamDescr::KeyframeHold, false}}},
        {BlurFilterType,
         "Blur + Enhance",
         "Blur",
         ":/Icon_Blur.svg",
         {enabled,
          {"Enhance", QMetaType::Bool, ParamDescr::KeyframeHold, false},
          {"Blur", QMetaType::Int, ParamDescr::KeyframeLinear, 1}}},
        {AdaptiveThresholdFilterType,
         "Adaptive Thresholding",
         "Adapt. threshold",
         ":/Icon_AdaptThresh.svg",
         {enabled,
          {"Size", QMetaType::Int, ParamDescr::KeyframeLinear, 5},
          {"Min", QMetaType::Double, ParamDescr::KeyframeLinear, 12.8}}},
        {DilateErodeFilterType,
         "Dilation and Erosion",
         "Dilate/Erode",
         ":/Icon_Dilate.svg",
         {enabled, {"Dilate", QMetaType::Int, ParamDescr::KeyframeLinear, 0}}},
        {OpenCloseFilterType,
         "Opening and Closing",
         "Open/Close",
         ":/Icon_Open.svg",
         {enabled, {"Dilate", QMetaType::Int, ParamDescr::KeyframeLinear, 0}}},
        {DeconvolutionFilterType,
         "Deconvolution",
         "Deconvolution",
         ":/Icon_Degauss.svg",
         {enabled,
          {"Threshold", QMetaType::Int, ParamDescr::KeyframeLinear, 2},
          {"Method", QMetaType::Int, ParamDescr::KeyframeHold, 1}}},
        {ObjectSeparationFilterType,
         "Object separation",
         "Object separator",
         ":/Icon_Distance.svg",
         {enabled,
          {"Type", QMetaType::Int, ParamDescr::KeyframeHold, 0},
          {"Det", QMetaType::Int, ParamDescr::KeyframeLinear, 10}}},
    };
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SfFilterManipBase* m = manipulator(c.type);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->isRegistered());
        EXPECT_EQ(kd->getFilterManipulator(c.type), m);
        EXPECT_EQ(m->getFilterTitle(), c.title);
        EXPECT_EQ(m->getFilterName(0), c.shortName);
        // Both the numeric zero and the null pointer must give the short name.
        EXPECT_EQ(m->getFilterName(nullptr), c.shortName);
        EXPECT_FALSE(m->getFilterIconSet().pixmap(16, 16).isNull()) << c.icon;

        const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(c.type);
        ASSERT_NE(descr, nullptr);
        ASSERT_EQ(descr->getParamCount(), c.params.size());
        // A new filter's keyframes at frame 0 give the stored defaults.
        const int index = addFilter(c.type);
        const VnParamKeyframeVector values = object(c.type, index)->getKeyframesAt(0);
        for (int i = 0; i < c.params.size(); ++i) {
            const Param& p = c.params[i];
            SCOPED_TRACE(p.name);
            ParamDescr found;
            ASSERT_TRUE(descr->getParamDescr(p.name, found));
            // The position in the case's list is the parameter's index, so the order above is
            // checked too: for blur, Enhance is 1 and Blur is 2.
            EXPECT_EQ(found, ParamDescr(p.type, p.keyframes, uint(i)));
            // Stored documents and presets carry the names as written here.
            EXPECT_STREQ(Sievra::filterDescr(c.type).theParams[i].theName, p.name);
            // The default has exactly the declared type, and the value.
            EXPECT_EQ(values[uint(i)].getValue().typeId(), int(p.type));
            EXPECT_EQ(values[uint(i)].getValue(), p.value);
        }
    }
}

// For each type, a manipulator created by key from the same table and initialised on another tool
// box must report itself unregistered. The kernel data must keep the first manipulator and the
// same descriptor object.
TEST_F(SievraFixture, ATypeRegisteredTwiceIsRefused)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    for (int type : kTypes) {
        SCOPED_TRACE(type);
        const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(type);
        VnFilterManipulator* second = nullptr;
        SievraCalls plugin;
        // kSievraKeys is indexed by the type's position in kTypes, so the two lists must keep the
        // same order.
        const int key = int(kTypes.indexOf(type));
        ASSERT_TRUE(plugin.createManipulator(kSievraKeys[key], &second, nullptr));
        // The manipulator was created without a parent, so the test owns it and deletes it.
        std::unique_ptr<VnFilterManipulator> owned(second);
        QToolBox otherBox;
        second->initManipulator(&otherBox);
        EXPECT_FALSE(second->isRegistered());
        // The first registration stands.
        EXPECT_EQ(kd->getFilterManipulator(type), manipulator(type));
        EXPECT_EQ(kd->getDataDescriptor(type), descr);
    }
}
