// What documents and views of the first desktop shell reach of the application: the shared
// state of every document and, beyond it, the parking of late jobs and the one-shot requests.
#pragma once

#include "appcontext.h"

class JobParking;
struct ExprNode;

class AppServices : public AppContext {
public:
    // Where calculations that did not stop in time finish before they are freed.
    virtual JobParking& Parking() = 0;

    // The one-shot requests for the next new document: each is cleared when taken.
    virtual bool TakeNewRandom() = 0;
    virtual const ExprNode* TakeNewFromBranch() = 0;
};
