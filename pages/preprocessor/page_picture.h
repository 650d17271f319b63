// The pictures that the crop and resize pages draw behind their edits. Magenta is their transparent colour.
#pragma once

#include <windows.h>

// Draws a bitmap onto a device context, leaving the destination as it was wherever the bitmap has the transparent
// colour. The bitmap itself is unchanged afterwards.
void TransparentBlit(HDC destination, HBITMAP bitmap, int x, int y, COLORREF transparent);

// A picture of the module's resources that a page draws at a fixed place, owned by the page.
class PagePicture {
public:
    // `origin` is the picture's top left corner in the page's client pixels. Nothing is drawn when the bitmap is
    // missing.
    PagePicture(UINT id, POINT origin);
    ~PagePicture();
    PagePicture(const PagePicture&) = delete;
    PagePicture& operator=(const PagePicture&) = delete;

    // The picture's part of the page's message handling: WM_PAINT is taken, and answered with 0, by drawing the
    // picture, magenta left out. Every other message answers false.
    bool TakePaintMessage(HWND page, UINT message, LRESULT& result) const;

private:
    HBITMAP m_bitmap;
    POINT m_origin;
};
