// The one input picture that "PIC" nodes sample: its raster, file name, loading and blank state.
#pragma once

#include "inputpicturelink.h"
#include "raster.h"

#include <memory>
#include <string>

class MessageSink;
class PictureDecoder;
class PictureUsers;

class InputPicture final : public InputPictureLink {
public:
    static constexpr int kDefaultDisplaySide = 300;
    static constexpr const char* kNoPictureText = "No picture loaded";

    // Each collaborator may be null: without a message sink nothing is shown (and questions
    // count as Yes), without a decoder every load fails, without users nobody is told.
    InputPicture(MessageSink* messages = nullptr, PictureDecoder* decoder = nullptr, PictureUsers* users = nullptr);

    void SetMessageSink(MessageSink* messages) { m_messages = messages; }
    void SetDecoder(PictureDecoder* decoder) { m_decoder = decoder; }
    void SetPictureUsers(PictureUsers* users) { m_users = users; }

    // InputPictureLink.
    const std::string& FileName() const override { return m_inputFile; }
    void SetFileName(const std::string& path) override { m_inputFile = path; }
    int DeferredLoads() const override { return m_deferredLoads; }
    void AddDeferredLoad() override { ++m_deferredLoads; }
    bool HasRaster() const override { return !m_input->IsNull(); }
    // Replaces the raster by an all-black one of the display size as it is now.
    void MakeBlankPicture() override;
    // 0 done (also for an empty path), -1 failed (the picture loaded before stays, with its
    // name), -2 skipped: mode 0 and the path already loaded. Mode 0 failures are reported by a question that can silence later ones; every
    // other mode always decodes and always reports a failure.
    int LoadPicture(const std::string& path, int mode) override;
    void StopPictureUsers() override;
    void NotifyPictureUsers() override;

    // The drop handler sets the counter to 1 before it opens several files and back to 0.
    void SetDeferredLoads(int count) { m_deferredLoads = count; }

    // Stops the users, makes the picture blank without a file name and tells the users.
    void UnloadPicture();

    // The picture that calculation jobs read (their m_input).
    const Raster& Picture() const { return *m_input; }
    // The same picture, shared: a calculation that holds it reads it safely even after the
    // input picture has been replaced, since every change makes a new raster.
    std::shared_ptr<const Raster> SharedPicture() const { return m_input; }
    int Width() const { return m_input->Width(); }
    int Height() const { return m_input->Height(); }

    // Size of a blank picture. Each side of 4096 or more, taken as unsigned, becomes 4096;
    // 0 becomes 1, so that a blank picture always has pixels.
    void SetDisplaySize(int width, int height);
    int DisplayWidth() const { return m_displayX; }
    int DisplayHeight() const { return m_displayY; }

    bool QuietLoadErrors() const { return m_quietLoadErrors; }
    void SetQuietLoadErrors(bool quiet) { m_quietLoadErrors = quiet; }

    // The file type chosen last in the Load picture dialog.
    int FilterLoad() const { return m_filterLoad; }
    void SetFilterLoad(int index) { m_filterLoad = index; }

    // What the status pane shows: the file name, or "No picture loaded".
    std::string StatusText() const;

    // The messages LoadPicture shows, with the path or the limit put in.
    static std::string LoadFailedText(const std::string& path);
    static std::string LoadFailedQuestion(const std::string& path);
    static std::string MaximumResolutionText(int limit);

private:
    void ReportFailure(const std::string& path, int mode);
    void SetStatus();

    MessageSink* m_messages = nullptr;
    PictureDecoder* m_decoder = nullptr;
    PictureUsers* m_users = nullptr;

    std::shared_ptr<Raster> m_input = std::make_shared<Raster>();   // never null
    std::string m_inputFile;
    int m_deferredLoads = 0;
    bool m_quietLoadErrors = false;
    int m_filterLoad = 0;
    int m_displayX = kDefaultDisplaySide;
    int m_displayY = kDefaultDisplaySide;
};
