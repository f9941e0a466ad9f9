// The plain view fixture, apart from the tools: test plug-ins link the tools without Google Test.
#include "KernelFixtures.h"
#include "ViewTestSupport.h"

namespace ViewTest {

void PlainView::SetUp()
{
    registerTypes();
    KernelFixtures::resetKernel();
    view.setFrameStyle(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace ViewTest
