// What documents and their views reach of the application: the state every document shares
// and the services around them.
#pragma once

#include "catalogue.h"
#include "expression.h"

class Document;
class InputPicture;
class MessageSink;
class Random15;
class SettingsStore;
class UiServices;
class QWidget;
struct ViewSettings;

class AppContext {
public:
    virtual ~AppContext() = default;

    virtual ViewSettings& Settings() = 0;
    virtual const GenerationSettings& Generation() = 0;
    virtual InputPicture& Picture() = 0;
    // The one random sequence of the process, seeded once at start.
    virtual Random15& Random() = 0;
    // Message boxes of the core (caption "Tesu", owned by the main window).
    virtual MessageSink& Messages() = 0;
    virtual UiServices& Ui() = 0;
    virtual SettingsStore& Store() = 0;
    // The main window, as owner of dialogs; may be null.
    virtual QWidget* DialogOwner() = 0;
    // Whether a document may close now: a modified one is offered for saving (Save, Discard,
    // Cancel); false keeps it open.
    virtual bool MayClose(Document& document) = 0;

    // What the expressions of documents reach outside themselves.
    ExprContext ExpressionContext();
};
