// A filter plug-in for the tests. Keys: "filter" (the fixtures' test filter), "refused" (a
// manipulator whose type the kernel refused; it records its deletion), "none" (nothing made).
#include "KernelFixtures.h"
#include "TestPluginRecord.h"
#include "VnFilterManipulatorPluginInterface.h"

#include <QObject>

namespace {

// It has the same filter type as the fixtures' filter, but it records its own deletion so a test
// can see that the refused manipulator was destroyed.
class RefusedFilter : public KernelFixtures::TestFilterManipulator
{
public:
    explicit RefusedFilter(QObject* aParent) : TestFilterManipulator(KernelFixtures::FilterType, aParent) {}
    ~RefusedFilter() override { TestPluginRecord::add(QStringLiteral("deleted refused filter")); }
    void initManipulator(QToolBox* aToolBox) override
    {
        TestFilterManipulator::initManipulator(aToolBox);
        // Cleared after the base initialisation, so this manipulator always ends up unregistered.
        theRegistered = false;
    }
};

} // namespace

class TestFilterPlugin : public QObject, public VnFilterManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnFilterManipulatorPluginInterface_iid)
    Q_INTERFACES(VnFilterManipulatorPluginInterface)

public:
    QStringList featureList() const override
    {
        return {QStringLiteral("filter"), QStringLiteral("refused"), QStringLiteral("none")};
    }

    bool createManipulator(const QString& aFeature, VnFilterManipulator** aManipulator, QObject* aParent) override
    {
        // Every request is recorded before anything is made, including "none" and unknown keys.
        TestPluginRecord::add(QStringLiteral("filter plug-in:") + aFeature);
        if (aFeature == QLatin1String("filter"))
            *aManipulator = new KernelFixtures::TestFilterManipulator(KernelFixtures::FilterType, aParent);
        else if (aFeature == QLatin1String("refused"))
            *aManipulator = new RefusedFilter(aParent);
        else
            return false;
        // For unknown keys, false is returned before this line, and *aManipulator is never
        // written.
        return true;
    }
};

#include "TestFilterPlugin.moc"
