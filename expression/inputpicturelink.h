// What the expression core needs of the one input picture that "PIC" nodes sample.
#pragma once

#include <string>

class InputPictureLink {
public:
    virtual ~InputPictureLink() = default;

    // Full path of the loaded picture file; empty when none is loaded.
    virtual const std::string& FileName() const = 0;
    // Records a file name without loading it (used while several dropped files are opened).
    virtual void SetFileName(const std::string& path) = 0;
    // Deferral counter: above 0 while one drop opens several files.
    virtual int DeferredLoads() const = 0;
    virtual void AddDeferredLoad() = 0;

    // Whether a raster exists at all (loaded or blank).
    virtual bool HasRaster() const = 0;
    virtual void MakeBlankPicture() = 0;
    // 0 done (also for an empty path), -1 failed, -2 skipped (mode 0, same path).
    virtual int LoadPicture(const std::string& path, int mode) = 0;

    // Stops the calculations of every document that uses the picture, and restarts them.
    virtual void StopPictureUsers() = 0;
    virtual void NotifyPictureUsers() = 0;
};
