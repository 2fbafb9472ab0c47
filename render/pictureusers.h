// The documents whose expressions use the input picture, as the input picture tells them of changes.
#pragma once

#include <string>

class PictureUsers {
public:
    virtual ~PictureUsers() = default;
    // Stops the calculations of every document whose expression uses the picture.
    virtual void StopPictureUsers() = 0;
    // Tells those documents that the picture changed; width and height are the new picture's.
    virtual void NotifyPictureUsers(int width, int height) = 0;
    // The text of the status pane that shows the picture's file name changed.
    virtual void PictureStatusChanged(const std::string& text) = 0;
};
