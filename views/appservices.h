// What documents and views reach of the application: the process-wide state and services.
#pragma once

#include "catalogue.h"

class InputPicture;
class JobParking;
class MessageSink;
class Random15;
class SettingsStore;
class UiServices;
class QWidget;
struct ExprNode;
struct ViewSettings;

class AppServices {
public:
    virtual ~AppServices() = default;

    virtual ViewSettings& Settings() = 0;
    virtual const GenerationSettings& Generation() = 0;
    virtual InputPicture& Picture() = 0;
    // The one random sequence of the process, seeded once at start.
    virtual Random15& Random() = 0;
    // Message boxes of the core (caption "Tesu", owned by the main window).
    virtual MessageSink& Messages() = 0;
    virtual UiServices& Ui() = 0;
    virtual SettingsStore& Store() = 0;
    // Where calculations that did not stop in time finish before they are freed.
    virtual JobParking& Parking() = 0;
    // The main window, as owner of dialogs; may be null.
    virtual QWidget* MainWindow() = 0;

    // The one-shot requests for the next new document: each is cleared when taken.
    virtual bool TakeNewRandom() = 0;
    virtual const ExprNode* TakeNewFromBranch() = 0;
};
