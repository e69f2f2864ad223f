/*
 * Makes the window's GDI fonts. Each font takes the first installed face of a list, found by
 * enumerating font families on the screen's device context. Each is created at a negative height,
 * so the size means character pixels. Font owns one handle and deletes it on destruction or
 * move-assignment. FittedPictureFont measures the text and steps the height down until it fits.
 */
#include "ui/win32/fonts.h"

namespace kv218 {

namespace {

// Enumeration callback: sets the flag passed through LPARAM; returning 0 ends the enumeration at
// the first match.
int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}

// A negative height asks GDI to match the character height, not the cell height, to pixelHeight.
Font Face(const wchar_t* face, int pixelHeight, int weight, DWORD pitchAndFamily) {
  return Font(CreateFontW(-pixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                          pitchAndFamily, face));
}

}  // namespace

Font& Font::operator=(Font&& other) noexcept {
  // Guards self-move: otherwise Reset would delete the handle and then copy a null back.
  if (this != &other) {
    Reset();
    font_ = other.font_;
    other.font_ = nullptr;
  }
  return *this;
}

void Font::Reset() {
  if (font_ != nullptr) DeleteObject(font_);
  font_ = nullptr;
}

bool FaceInstalled(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, &NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

const wchar_t* FirstInstalledFace(std::initializer_list<const wchar_t*> faces) {
  const wchar_t* last = nullptr;
  for (const wchar_t* face : faces) {
    if (FaceInstalled(face)) return face;
    last = face;
  }
  // An empty list gives nullptr.
  return last;
}

Font FormFont(int dpi) {
  return Face(FirstInstalledFace({L"MS Sans Serif", L"Microsoft Sans Serif", L"Tahoma"}),
              MulDiv(11, dpi, 96), FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
}

Font LogFont(int dpi) {
  // Consolas at 13 pixels is 7 pixels a character; the wider fallbacks get a pixel less, so
  // that a step line with its values still fits the pane's width.
  const wchar_t* face = FirstInstalledFace({L"Consolas", L"Lucida Console", L"DejaVu Sans Mono",
                                            L"Liberation Mono", L"Courier New", L"Courier"});
  // MulDiv rounds: 13 pixels at 144 dpi is 13*144/96 = 19.5, which gives 20.
  return Face(face, MulDiv(lstrcmpW(face, L"Consolas") == 0 ? 13 : 12, dpi, 96), FW_NORMAL,
              FIXED_PITCH | FF_MODERN);
}

Font PictureFont(int pixelHeight) {
  return Face(FirstInstalledFace({L"Arial", L"Liberation Sans", L"DejaVu Sans", L"Tahoma"}),
              pixelHeight, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
}

int TextWidthIn(HDC dc, HFONT font, const std::wstring& text) {
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  return extent.cx;
}

Font FittedPictureFont(HDC dc, const std::wstring& text, int pixelHeight, int width) {
  Font font = PictureFont(pixelHeight);
  // A pixel less at a time: a face's widths do not shrink in proportion to its height.
  for (int pixels = pixelHeight - 1; pixels > 1 && TextWidthIn(dc, font.get(), text) > width;
       --pixels) {
    font = PictureFont(pixels);
  }
  return font;
}

}  // namespace kv218
