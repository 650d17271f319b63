#include "pages/preprocessor/page_picture.h"

#include "platform/module_instance.h"

namespace {

// The colour that the pages' pictures leave out.
constexpr COLORREF kTransparent = RGB(255, 0, 255);

}  // namespace

void TransparentBlit(HDC destination, HBITMAP bitmap, int x, int y, COLORREF transparent) {
    if (!destination || !bitmap) return;
    HDC picture = CreateCompatibleDC(destination);
    HGDIOBJ old_picture = SelectObject(picture, bitmap);
    BITMAP info{};
    GetObjectW(bitmap, sizeof(info), &info);
    POINT size{info.bmWidth, info.bmHeight};
    DPtoLP(picture, &size, 1);
    const int width = size.x, height = size.y;

    HDC back = CreateCompatibleDC(destination);
    HDC mask = CreateCompatibleDC(destination);
    HDC mem = CreateCompatibleDC(destination);
    HDC save = CreateCompatibleDC(destination);
    HBITMAP back_bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    HBITMAP mask_bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    HBITMAP mem_bitmap = CreateCompatibleBitmap(destination, width, height);
    HBITMAP save_bitmap = CreateCompatibleBitmap(destination, width, height);
    HGDIOBJ old_back = SelectObject(back, back_bitmap);
    HGDIOBJ old_mask = SelectObject(mask, mask_bitmap);
    HGDIOBJ old_mem = SelectObject(mem, mem_bitmap);
    HGDIOBJ old_save = SelectObject(save, save_bitmap);
    SetMapMode(picture, GetMapMode(destination));

    BitBlt(save, 0, 0, width, height, picture, 0, 0, SRCCOPY);

    // A monochrome copy turns the background colour into 1 and every other colour into 0.
    COLORREF old_colour = SetBkColor(picture, transparent);
    BitBlt(mask, 0, 0, width, height, picture, 0, 0, SRCCOPY);
    SetBkColor(picture, old_colour);
    BitBlt(back, 0, 0, width, height, mask, 0, 0, NOTSRCCOPY);

    // Keep the destination where the mask is set, the picture elsewhere.
    BitBlt(mem, 0, 0, width, height, destination, x, y, SRCCOPY);
    BitBlt(mem, 0, 0, width, height, mask, 0, 0, SRCAND);
    BitBlt(picture, 0, 0, width, height, back, 0, 0, SRCAND);
    BitBlt(mem, 0, 0, width, height, picture, 0, 0, SRCPAINT);
    BitBlt(destination, x, y, width, height, mem, 0, 0, SRCCOPY);
    BitBlt(picture, 0, 0, width, height, save, 0, 0, SRCCOPY);

    SelectObject(back, old_back);
    SelectObject(mask, old_mask);
    SelectObject(mem, old_mem);
    SelectObject(save, old_save);
    SelectObject(picture, old_picture);
    DeleteObject(back_bitmap);
    DeleteObject(mask_bitmap);
    DeleteObject(mem_bitmap);
    DeleteObject(save_bitmap);
    DeleteDC(back);
    DeleteDC(mask);
    DeleteDC(mem);
    DeleteDC(save);
    DeleteDC(picture);
}

PagePicture::PagePicture(UINT id, POINT origin)
    : m_bitmap(static_cast<HBITMAP>(
          LoadImageW(platform::ModuleInstance(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))),
      m_origin(origin) {}

PagePicture::~PagePicture() {
    if (m_bitmap) DeleteObject(m_bitmap);
}

bool PagePicture::TakePaintMessage(HWND page, UINT message, LRESULT& result) const {
    if (message != WM_PAINT) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(page, &paint);
    TransparentBlit(dc, m_bitmap, m_origin.x, m_origin.y, kTransparent);
    EndPaint(page, &paint);
    result = 0;
    return true;
}
