#pragma once

// The images of the annotation tools and the measurement window (":/Dist.svg", the cursors, the
// export button's icon), compiled into the static library that the plug-in and the tests link.
namespace NotavoResources {

// Registers the images in the application's resource tree; later calls do nothing. A static
// library's resources are registered only when asked for: nothing else refers to them.
void init();

} // namespace NotavoResources
