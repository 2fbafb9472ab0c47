// Keeps the log lines of Qt and of the image libraries it drives away from the user.
#pragma once

// Routes Qt's messages ("qt.gui.imageio: ...", "libpng error: ...") through a handler that
// drops them: tesu-cli tells the user about every failure in its own words. Fatal messages
// are still printed, since the program ends after them.
void InstallQtMessageFilter();
