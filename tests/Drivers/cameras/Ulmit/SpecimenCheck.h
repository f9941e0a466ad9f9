#pragma once

// What a user judges in the live picture of the simulated specimen: the exposure (grey levels
// neither crushed nor clipped, with the specimen's contrast) and the focus (the energy of the
// differences between neighbours, highest where the stand's focus lies).

#include <QImage>

#include <functional>

namespace SpecimenCheck {

struct Exposure
{
    double mean = 0.0;
    double spread = 0.0;  // standard deviation of the levels
    double clipped = 0.0; // share of white pixels
    double sharpness = 0.0;
};

// Measures an image of any format as grey levels.
Exposure measure(const QImage& anImage);

// With the stepped world streaming to a live view: aShowOne lets one frame through to the view and
// waits until it is shown, aShown is the picture it shows. The picture at the stand's focus must be
// the specimen, well exposed, and sharper than with the focus moved either way.
void expectWellExposedAndInFocus(const std::function<void()>& aShowOne, const std::function<QImage()>& aShown);

} // namespace SpecimenCheck
