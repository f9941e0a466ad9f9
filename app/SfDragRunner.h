#pragma once

#include <Qt>

class QDrag;

// Runs the program's drags. The toolkit's QDrag::exec runs a nested event loop that only a real
// pointer ends; tests install a runner of their own that delivers the drag events they need and
// says how the drag ended, so that no test waits for a drop that never comes. GUI thread only.
class SfDragRunner
{
public:
    virtual ~SfDragRunner();

    // The runner in force: the one installed last, else the toolkit's.
    static SfDragRunner* get();
    // Installs aRunner (not owned; it must outlive its use); null puts the toolkit's back.
    static void set(SfDragRunner* aRunner);

    // Runs aDrag (made on the heap with its source as parent) and deletes it later, as the toolkit
    // does; the action taken (Qt::IgnoreAction when the drag was cancelled or dropped where nothing
    // accepted it).
    virtual Qt::DropAction exec(QDrag* aDrag, Qt::DropActions aSupported);
};
