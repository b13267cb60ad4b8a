#pragma once
// What the browser build's entry needs of the page around it, beyond the window layer's own
// calls: the browser's frame loop, which replaces a loop that would never give the page back.
//
// The window layer draws on the page's one canvas, found by kCanvasSelector; keys come from the
// whole page, the mouse from the canvas. Message boxes appear in the page (handed to the page's
// lumareMessage(caption, text, type) when it has one) after the text went to the console.

inline constexpr const char* kCanvasSelector = "#canvas";

// Calls turn(arg) once per frame of the browser (as requestAnimationFrame paces it) until
// StopBrowserFrames; returns at once, leaving the page to the browser between turns.
void RunBrowserFrames(void (*turn)(void* arg), void* arg);
void StopBrowserFrames();
