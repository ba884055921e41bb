#pragma once
// The application's forms, for the layers below the widget library that cannot name a form: the
// widget library (platform/forms) installs the list at its start-up and removes it at its end, as
// the desktop hooks are installed. Without it (a program without windows) there are no forms.
#include <functional>
#include <vector>

class TComponent;

// Answers the live forms in creation order; on any thread but the one that owns the windows it
// answers none, since the forms may be made and freed there meanwhile.
using TFormListHook = std::function<std::vector<TComponent*>()>;

// Returns the hook installed before; an empty hook removes it.
TFormListHook SetFormListHook(TFormListHook Hook);
// What the installed hook answers; empty without one.
std::vector<TComponent*> ApplicationForms();
