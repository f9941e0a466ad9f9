#pragma once

// The images of the basic annotation tools (":/Ellipse.svg", the cursors, ...), compiled into the
// static library that the plug-in and the tests link.
namespace MarkelResources {

// Registers the images in the application's resource tree; later calls do nothing. A static
// library's resources are registered only when asked for: nothing else refers to them.
void init();

} // namespace MarkelResources
