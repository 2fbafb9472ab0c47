// What the picture view's tests share: giving the view's pane a size as a user does by
// resizing the window.
#pragma once

#include "pictureview.h"

#include <QCoreApplication>
#include <QTest>

// Resizes the view so that its viewport (the pane the picture is drawn in) gets `area`.
inline bool GiveViewport(PictureView& view, const QSize& area)
{
    // Hidden widgets are laid out only when they are shown.
    if (!view.window()->isVisible()) {
        view.window()->show();
        if (!QTest::qWaitForWindowExposed(view.window()))
            return false;
    }
    for (int attempt = 0; attempt < 4 && view.viewport()->size() != area; ++attempt) {
        view.resize(view.size() + (area - view.viewport()->size()));
        QCoreApplication::processEvents();
    }
    return view.viewport()->size() == area;
}
