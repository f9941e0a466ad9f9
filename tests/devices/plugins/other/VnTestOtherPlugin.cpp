// A plug-in of an interface the device director does not know. Its interface has the shape of
// the camera plug-in interface, so only the identifier can keep the director away from it.
#include <QObject>
#include <QStringList>
#include <QtPlugin>

class VnTestOtherInterface
{
public:
    virtual ~VnTestOtherInterface() = default;
    virtual QStringList keys() = 0;
    virtual bool create(QObject*& anObject, QString& anError) = 0;
};
Q_DECLARE_INTERFACE(VnTestOtherInterface, "com.Tavrel.test.OtherPluginInterface/1.0")

class VnTestOtherPlugin : public QObject, public VnTestOtherInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.Tavrel.test.OtherPluginInterface/1.0")
    Q_INTERFACES(VnTestOtherInterface)

public:
    QStringList keys() override { return {QStringLiteral("Other")}; }
    bool create(QObject*& anObject, QString&) override
    {
        anObject = nullptr;
        return false;
    }
};

#include "VnTestOtherPlugin.moc"
