// The pictures that the crop and resize pages draw behind their edits. Magenta is their transparent colour.
#pragma once

#include <windows.h>

// Draws a bitmap onto a device context, leaving the destination as it was wherever the bitmap has the transparent
// colour. The bitmap itself is unchanged afterwards.
void TransparentBlit(HDC destination, HBITMAP bitmap, int x, int y, COLORREF transparent);

// A bitmap of the module's resources, owned by the caller; null when it is missing.
HBITMAP LoadPagePicture(UINT id);
// Answers WM_PAINT of `page` by drawing `picture` at (x, y) client pixels, magenta left out.
void PaintPagePicture(HWND page, HBITMAP picture, int x, int y);
