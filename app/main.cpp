#include "QtwColorButton.h"
#include "QtwSingleApplication.h"
#include "SfBuiltinTools.h"
#include "SfErrorLog.h"
#include "SfStartup.h"
#include "VnPrompt.h"

int main(int argc, char** argv)
{
    // First of all: any thread of any library may log from here on.
    errorLogLock();
    QtwSingleApplication app(SfStartup::IDENTITY, argc, argv);
    registerBuiltinTools();
    // The tools' "Set color" offers the colour button's swatches where the pointer is.
    VnPrompt::setColorPopup(&QtwColorButton::popupColor);
    SfStartup startup;
    // The toolkit has taken its own options out of the arguments by now.
    return startup.run(app.peer(), app.arguments().mid(1));
}
