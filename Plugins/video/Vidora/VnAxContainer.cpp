/*
 * Builds the graph control for a class identifier through one process-wide factory and places it
 * in the container's vertical layout, which has no margins. setControl deletes any earlier control
 * before it asks the factory, so a failed request leaves no control. setControlFactory replaces
 * the factory that later setControl calls use.
 */
#include "VnAxContainer.h"

#include "VnPlotix.h"

#include <QVBoxLayout>

namespace {

VnPlotControl* makeStandardControl(const QString& aClassId, QWidget* aParent)
{
    // The match ignores letter case, so an identifier that differs only in case still gets the
    // standard control.
    return aClassId.compare(VnPlotix::classId(), Qt::CaseInsensitive) == 0 ? new VnPlotix(aParent) : nullptr;
}

VnAxContainer::Factory& controlFactory()
{
    static VnAxContainer::Factory factory = makeStandardControl;
    return factory;
}

} // namespace

VnAxContainer::VnAxContainer(QWidget* aParent, Qt::WindowFlags aFlags) : QWidget(aParent, aFlags)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

VnAxContainer::~VnAxContainer() = default;

bool VnAxContainer::setControl(const QString& aClassId)
{
    delete theControl;
    theControl = controlFactory()(aClassId, this);
    if (!theControl)
        return false;
    layout()->addWidget(theControl);
    return true;
}

void VnAxContainer::setControlFactory(Factory aFactory)
{
    controlFactory() = aFactory ? std::move(aFactory) : Factory(makeStandardControl);
}
