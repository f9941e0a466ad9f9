#pragma once

#include <QByteArray>
#include <QString>

// The stored dock and tool-bar layout of the main window: the bytes QMainWindow::saveState writes.
// The toolkit's restoreState trusts them (a dock area number out of range is written through, and
// sequences nest as deep as the bytes say), while the settings file that keeps them may be damaged
// or made up. isSound walks the bytes as saveState writes them and accepts only a layout whose every
// marker, area, count, nesting and corner is one that saveState could have written, down to the
// last byte.
class VnDockLayout
{
public:
    // Sequences of docks split inside one another, deeper than any window arranges them.
    static constexpr int kMaxNesting = 16;

    // Whether aState is a layout of state version aVersion that may be handed to restoreState;
    // when it is not, aReason (when given) says what is wrong. An empty layout is sound (there is
    // nothing to restore).
    static bool isSound(const QByteArray& aState, int aVersion, QString* aReason = nullptr);
};
