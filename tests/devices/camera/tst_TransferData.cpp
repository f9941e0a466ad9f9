#include "PreviewReadyEvent.h"
#include "TransferCompleteEvent.h"
#include "TransferData.h"
#include "VnImage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

// Each kind of transfer data must be freed the way it was made (AddressSanitizer reports a
// QImage freed as a byte array, and any use of a freed image); a VnImage always stays with the
// receiver.
TEST(TransferData, EachKindFreedTheWayItWasMade)
{
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "PreviewReadyEvent" : "TransferCompleteEvent");
        auto deliver = [preview](TransferData* aData, bool anAutoDelete) {
            std::unique_ptr<QEvent> event;
            if (preview)
                event = std::make_unique<PreviewReadyEvent>(aData, anAutoDelete);
            else
                event = std::make_unique<TransferCompleteEvent>(aData, anAutoDelete);
        };

        deliver(new TransferData(new unsigned char[100], 100), true);
        deliver(new TransferData(reinterpret_cast<unsigned char*>(new QImage(5, 3, QImage::Format_RGB32)), 1), true);
        deliver(new TransferData(nullptr, 0), true);
        deliver(new TransferData(nullptr, 1), true);
        deliver(nullptr, true);

        auto* image = new VnImage(5, 3, 3);
        deliver(new TransferData(reinterpret_cast<unsigned char*>(image), 0), true);
        EXPECT_TRUE(image->fillColor(0, 0, 255, true)) << "the receiver's image is still alive";
        delete image;

        // Without auto-delete the record and what it holds stay with the poster.
        auto* bytes = new unsigned char[100];
        auto* record = new TransferData(bytes, 100);
        deliver(record, false);
        EXPECT_EQ(record->data, bytes);
        bytes[99] = 1;
        delete record;
    }
}

TEST(TransferData, ReceiverTakesOverByClearingTheSize)
{
    auto* picture = new QImage(5, 3, QImage::Format_RGB32);
    {
        TransferCompleteEvent event(new TransferData(reinterpret_cast<unsigned char*>(picture), 1), true);
        event.data()->size = 0;
    }
    picture->fill(Qt::red);
    delete picture;
}

TEST(DeviceEvents, TypesAndDefaults)
{
    TransferData data(nullptr, 0);
    TransferCompleteEvent complete(&data, false);
    EXPECT_EQ(int(complete.type()), 1101);
    EXPECT_EQ(complete.data(), &data);
    EXPECT_FALSE(complete.isAutoDelete());

    PreviewReadyEvent preview(nullptr, true);
    EXPECT_EQ(int(preview.type()), 1103);
    EXPECT_EQ(preview.width, 0);
    EXPECT_EQ(preview.height, 0);
    EXPECT_FLOAT_EQ(preview.fps, -1.0f);
    EXPECT_TRUE(preview.isAutoDelete());
    EXPECT_EQ(preview.data(), nullptr);
}
