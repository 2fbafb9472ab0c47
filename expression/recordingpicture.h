// An input picture that only remembers its file name: for commands that never render.
#pragma once

#include "inputpicturelink.h"

// Stands in for the program's picture while an expression is read: setting or loading a picture
// just stores the path, and every other action does nothing.
class RecordingPictureLink final : public InputPictureLink {
public:
    const std::string& FileName() const override { return m_fileName; }
    void SetFileName(const std::string& path) override { m_fileName = path; }
    // Zero makes Expression::Read call LoadPicture, which here records the resolved name.
    int DeferredLoads() const override { return 0; }
    void AddDeferredLoad() override {}
    bool HasRaster() const override { return true; }
    void MakeBlankPicture() override {}
    int LoadPicture(const std::string& path, int mode) override
    {
        if (mode == 0 && path == m_fileName)
            return -2;
        m_fileName = path;
        return 0;
    }
    void StopPictureUsers() override {}
    void NotifyPictureUsers() override {}

private:
    std::string m_fileName;
};
