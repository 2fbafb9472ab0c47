// The application as documents see it, for tests without a main window: default settings in
// memory, a blank input picture, a fixed random seed and the fake dialogs.
#pragma once

#include "appcontext.h"
#include "catalogue.h"
#include "fakeui.h"
#include "inputpicture.h"
#include "memorystore.h"
#include "messagesink.h"
#include "random15.h"
#include "viewsettings.h"

class FakeAppContext final : public AppContext {
public:
    explicit FakeAppContext(std::uint32_t seed = 1)
    {
        InitCatalogue(generation);
        random.Seed(seed);
        picture.MakeBlankPicture();
    }

    ViewSettings& Settings() override { return settings; }
    const GenerationSettings& Generation() override { return generation; }
    InputPicture& Picture() override { return picture; }
    Random15& Random() override { return random; }
    MessageSink& Messages() override { return messages; }
    UiServices& Ui() override { return ui; }
    SettingsStore& Store() override { return store; }
    QWidget* DialogOwner() override { return nullptr; }
    bool MayClose(Document&) override { return true; }

    ViewSettings settings;
    GenerationSettings generation;
    InputPicture picture;
    Random15 random;
    SilentMessageSink messages;
    FakeUi ui;
    MemoryStore store;
};
