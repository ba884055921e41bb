/*
 * Holds the error texts that the text-search code throws, each as an inline constexpr array, so
 * every translation unit that includes the header shares one definition. In the engine, Fail wraps
 * a text with the class name and operation through ppErrorText. Patterns with %s or %d are filled
 * by Format first, for example with the command's class name and the highlighter's message. A
 * pattern must receive exactly as many arguments as it has placeholders.
 */
#pragma once
// The texts of the pp text search's own errors, each written once (English, as programmer errors
// read: the class and operation come first through ppErrorText). Patterns take their arguments
// through Format (platform/rtl/SysUtils.h).

// Pages and page lists
inline constexpr char SppSearchOccurrenceIndex[] = "Must reference an index in range of DrawCommmandCount";
// Carries no placeholder, so it is passed to the error as written.
inline constexpr char SppSearchPositionFormat[] = "Formatting failure";
inline constexpr char SppSearchPageListEmpty[] = "Current page search object list is empty.";
// Has one %d, so Format needs one integer argument.
inline constexpr char SppSearchIndexNotFound[] = "Cannot find the search index in the page range: %d";

// Toolbox
inline constexpr char SppSearchNoCanvas[] = "Must assign current canvas before calling this routine.";

// Highlighters
inline constexpr char SppHighlightNoCommand[] = "Must pass a non nil draw command object.";
// Pairs with SppHighlightNoCommand: one text for a missing command and one for a missing
// occurrence, so the two failures can be told apart.
inline constexpr char SppHighlightNoOccurrence[] = "Must pass a non nil draw command search Artifact object.";
inline constexpr char SppHighlightNoCanvas[] = "Must pass a non nil TCanvas object.";
inline constexpr char SppHighlightNotText[] = "Must pass a TppDrawText object.";
// Has one %s, while SppHighlightNoLineHeight below has the same sentence with no placeholder;
// choose the one that matches the arguments given.
inline constexpr char SppHighlightNoScreenMetrics[] = "Must use a screen device to generate highlights. %s";
inline constexpr char SppHighlightNoLineHeight[] = "Must use a screen device to generate highlights.";
inline constexpr char SppHighlightNotCreated[] = "Cannot create a draw command to highligh the text.";
// Has one %s for the name the lookup was given.
inline constexpr char SppHighlighterNotFound[] = "Unable to find highlighter class for: %s.";
inline constexpr char SppHighlightNoLine[] = "The hit's line %d is not in the command's text.";
// Has one %s, which follows "not a", so the argument should be a class name.
inline constexpr char SppRichHighlightNotRichText[] = "Must pass a TppDrawRichText object to highlight, not a %s";

// Engines and their registry
inline constexpr char SppEngineRegisterNil[] = "Cannot register a nil class";
// Mirrors SppEngineRegisterNil for the unregister path.
inline constexpr char SppEngineUnRegisterNil[] = "Cannot unregister a nil class";
// Thrown by SetViewer when the viewer has no screen device, or when that device has no publisher.
inline constexpr char SppEngineNoPublisher[] = "Publisher cannot be nil";
// Thrown by AssignCanvasScale when neither the viewer's screen device nor the off-screen device
// yields a canvas.
inline constexpr char SppEngineNoCanvas[] = "Must have a non nil canvas.";
// Thrown by Search when no viewer is set.
inline constexpr char SppEngineSearchNoViewer[] =
    "Must assign a non-nil viewer from the device in order to search.";
// Thrown by SearchReport when the publisher is gone; that call names the class
// "TppTextSearchEngine" in the error.
inline constexpr char SppEngineOffScreenDeactivated[] =
    "The publisher is nil because the off screen device has been deactivated.";
// CreateHighlightDrawCommand fills the %s with the command's class name, or with "nil" when the
// command is null.
inline constexpr char SppEngineHighlighterNotRegistered[] =
    "Highlighter class not registered for draw ommand class %s.";
// Has two %s: the command's class name, then the highlighter's error message on a new line after
// CR LF.
inline constexpr char SppEngineHighlightNotCreated[] = "Could not create highlight draw command for %s.\r\n%s";
inline constexpr char SppEngineHighlightNotErased[] = "Could not erase highlight draw command for %s.\r\n%s";
// Thrown by Walk under the operation name "NavigateForward".
inline constexpr char SppEngineNavigateNoViewer[] = "Cannot request pages when the viewer is nil.";
// Thrown by CancelSearch after it has already set the cancelled flag.
inline constexpr char SppEngineCancelNoPublisher[] = "Publisher is nil and cannot cancel the search cleanly.";
inline constexpr char SppEngineNoPage[] = "Must pass a non-nil page object from page cache.";
inline constexpr char SppEngineNotText[] = "The draw command is a %s not a TppDrawText.";
inline constexpr char SppEngineHighlightNoPage[] = "Must have a non nil page object to search within";
inline constexpr char SppEngineOutOfSync[] = "The draw command info list is out of sync with the current viewer's page.";
inline constexpr char SppEngineSingleNoPage[] = "aPage parameter is nil.";
// The adjacent literals join into one string at compile time, so any space between sentences has
// to sit inside one of the pieces.
inline constexpr char SppEngineSingleNoOccurrence[] =
    "Current draw command info is nil.  The search engine is trying to highlight a draw command which should "
    "not in the highlight draw command list.The list needs to be reset for this page and the page needs to be "
    "researched and highlighted";
inline constexpr char SppEngineSingleNoIndex[] = "SearchOccurrence.DrawCommandIndex is not assigned.";
// Consists only of a line break and one %s, so the formatted result is the argument on a new line.
inline constexpr char SppEngineRichTextLoad[] = "\r\n%s";
