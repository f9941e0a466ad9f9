// Writes the seed corpus of nd2_read: small files of the kinds the reader's tests use.
// Usage: nd2_read_corpus <folder>
#include "Nd2Writer.h"

#include <cstdio>
#include <string>

// Writes five seed files. It returns 2 on a wrong argument count, 1 at the first failed save
// (writing no further files), and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    using Nd2Writer::FileSpec;
    FileSpec grey;
    FileSpec sequence;
    // Loop sizes match picture counts: sequence has 3 pictures in one loop of 3, and loops has 6
    // pictures in loops of 2 and 3. The planes and loops specs list one plane per component.
    sequence.theWidth = 5, sequence.theHeight = 3, sequence.theBitsInMemory = 16, sequence.theBitsSignificant = 12;
    sequence.thePictures = 3, sequence.theCalibration = 0.25, sequence.theObjective = u"Plan Apo 20x";
    sequence.thePlanes = {{0x00FF00, u"FITC"}}, sequence.theLoops = {3};
    FileSpec planes;
    planes.theComponents = 2, planes.theWidthBytes = 7, planes.thePlanes = {{0xFF0000, u"TRITC"}, {0x0000FF, u"DAPI"}};
    FileSpec colour;
    colour.theComponents = 3, colour.theTexts = {{u"Description", u"leaf"}};
    FileSpec loops;
    loops.theComponents = 4, loops.thePictures = 6, loops.theLoops = {2, 3}, loops.theBitsInMemory = 16;
    loops.thePlanes = {{0x0000FF, u"A"}, {0x00FF00, u"B"}, {0xFF0000, u"C"}, {0xFFFFFF, u"D"}};
    const std::pair<const char*, const FileSpec*> files[] = {
        {"grey.nd2", &grey},     {"sequence.nd2", &sequence}, {"planes.nd2", &planes},
        {"colour.nd2", &colour}, {"loops.nd2", &loops},
    };
    for (const auto& [name, spec] : files) {
        // Each file's path is the folder, a slash, then the file's name.
        if (!Nd2Writer::save(std::string(argv[1]) + "/" + name, Nd2Writer::write(*spec)))
            return 1;
    }
    return 0;
}
