// Pictures of the running encoder's page, the multiplexer's pin and chapter pages and the about page, each in the
// property frame over a stand-in filter, after their timers have ticked.
#pragma once

// Writes dyn_control.bmp, muxer_pins.bmp, chapters.bmp and about.bmp into `folder`.
bool PictureStatusPages(const wchar_t* folder);
