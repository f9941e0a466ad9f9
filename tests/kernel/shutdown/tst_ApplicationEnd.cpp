// The end of the application object stops the kernel store's pipeline, also in a program that
// never calls the store's shutdown itself (a test, a program built around the kernel): its threads
// would otherwise still run filter code while the process takes down the libraries under them. A
// program of its own without the shared main: the test makes and ends the application object.
#include "VnImageFilterPipe.h"
#include "VnSFKernelData.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(ApplicationEnd, ThePipelineStopsWithTheApplicationObject)
{
    int argc = 1;
    char name[] = "test_kernel_application_end";
    char* argv[] = {name, nullptr};
    VnImageFilterPipe* pipe = nullptr;
    {
        QCoreApplication application(argc, argv);
        pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
        ASSERT_TRUE(pipe->isRunning());
    }
    EXPECT_FALSE(pipe->isRunning()) << "stopped and joined before the application object went";
}
