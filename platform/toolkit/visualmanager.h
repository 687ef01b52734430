// Visual managers: the application looks. One manager is current; its colours and style
// paint the bars, menus, toolbar, caption bar and outlook bar of every frame, and windows that
// paint with GetBarFaceColor / GetBarTextColor follow it. SetDefaultManager<T>() switches the
// look at run time and restyles every frame.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "platform/win/types.h"

class QWidget;

// Base look and the colour set every subclass starts from; a colour a subclass leaves alone keeps
// the base value or its parent's override.
class CBCGPVisualManager {
 public:
  // Virtual so the owning pointer deletes a subclass whole.
  virtual ~CBCGPVisualManager() = default;

  // The current manager (an Office 2000 one until another is set).
  static CBCGPVisualManager* GetInstance();
  template <class Manager>
  static void SetDefaultManager() {
    // Manager must derive from CBCGPVisualManager and be default-constructible.
    SetManager(std::make_unique<Manager>());
  }
  // Takes ownership, destroys the previous manager, then restyles registered windows.
  static void SetManager(std::unique_ptr<CBCGPVisualManager> manager);
  // Clients are not restyled; they keep the old sheet until the next switch.
  static void DestroyInstance();

  // Windows restyled on every switch (frames register themselves).
  static void AddClient(QWidget* window);
  // Also clears entries of windows already destroyed.
  static void RemoveClient(QWidget* window);

  virtual const char* GetName() const { return "Office 2000"; }
  // Fills menu bar, toolbars, status bar and dock titles, and through GetTabColor the outlook
  // tabs.
  virtual COLORREF GetBarFaceColor() const { return RGB(212, 208, 200); }
  virtual COLORREF GetBarTextColor() const { return RGB(0, 0, 0); }
  // Bottom and right edge of raised buttons, menu border and disabled menu text.
  virtual COLORREF GetBarShadowColor() const { return RGB(128, 128, 128); }
  // Top and left edge of raised buttons, and of outlook tabs while the themed-tab flag is off.
  virtual COLORREF GetBarHighlightColor() const { return RGB(255, 255, 255); }
  // Background of a bar's far end (the same as the face for flat looks).
  virtual COLORREF GetBarGradientEndColor() const { return GetBarFaceColor(); }
  virtual COLORREF GetMenuBackColor() const { return RGB(212, 208, 200); }
  virtual COLORREF GetMenuTextColor() const { return RGB(0, 0, 0); }
  // Selected menu and menu-bar items and outlook buttons under the pointer; also the fill of flat
  // toolbar buttons.
  virtual COLORREF GetHighlightColor() const { return RGB(10, 36, 106); }
  virtual COLORREF GetHighlightTextColor() const { return RGB(255, 255, 255); }
  // Used only as the border of flat buttons.
  virtual COLORREF GetHighlightBorderColor() const { return RGB(10, 36, 106); }
  virtual COLORREF GetCaptionBarColor() const { return RGB(128, 128, 128); }
  virtual COLORREF GetCaptionBarTextColor() const { return RGB(255, 255, 255); }
  // Background of the outlook pane's button area; the next colour is its button text.
  virtual COLORREF GetOutlookBackColor() const { return RGB(128, 128, 128); }
  virtual COLORREF GetOutlookTextColor() const { return RGB(255, 255, 255); }
  // No subclass overrides this, so each look's tabs take its own face colour.
  virtual COLORREF GetTabColor() const { return GetBarFaceColor(); }
  // Raised three-dimensional buttons (the classic look) or flat ones.
  virtual bool HasRaisedButtons() const { return true; }
  // Pixels of rounding on menu-bar selections and toolbar buttons; 0 keeps them square.
  virtual int GetCornerRadius() const { return 0; }

  // The style sheet the frames get; made from the colours above.
  QString GetStyleSheet() const;
  // Reads m_b3DTabsXPTheme when built, so a change to the flag shows only at the next restyle.
  QString GetOutlookStyleSheet() const;

  // Round, themed tabs of the Windows XP look (the toolkit's themed-tabs option).
  static BOOL m_b3DTabsXPTheme;

 private:
  // Only SetManager calls this.
  static void RestyleClients();
};

// Flat buttons and lighter bars, keeping the base shadow and highlight-border rules. Its face
// equals its gradient end, so bars stay a flat colour.
class CBCGPVisualManagerXP : public CBCGPVisualManager {
 public:
  const char* GetName() const override { return "Office XP"; }
  COLORREF GetBarFaceColor() const override { return RGB(239, 237, 232); }
  COLORREF GetBarTextColor() const override { return RGB(32, 32, 32); }
  COLORREF GetMenuBackColor() const override { return RGB(252, 252, 249); }
  COLORREF GetMenuTextColor() const override { return RGB(32, 32, 32); }
  COLORREF GetHighlightColor() const override { return RGB(182, 189, 210); }
  COLORREF GetHighlightTextColor() const override { return RGB(0, 0, 0); }
  COLORREF GetHighlightBorderColor() const override { return RGB(10, 36, 106); }
  COLORREF GetCaptionBarColor() const override { return RGB(166, 163, 153); }
  COLORREF GetOutlookBackColor() const override { return RGB(219, 216, 209); }
  COLORREF GetOutlookTextColor() const override { return RGB(0, 0, 0); }
  bool HasRaisedButtons() const override { return false; }
};

// Inherits flat buttons and black highlight text. A gradient end that differs from the face makes
// its bars gradients, with corners rounded by 3 pixels.
class CBCGPVisualManager2003 : public CBCGPVisualManagerXP {
 public:
  const char* GetName() const override { return "Office 2003"; }
  COLORREF GetBarFaceColor() const override { return RGB(195, 218, 249); }
  COLORREF GetBarTextColor() const override { return RGB(0, 21, 110); }
  COLORREF GetBarGradientEndColor() const override { return RGB(129, 169, 226); }
  COLORREF GetBarShadowColor() const override { return RGB(59, 97, 156); }
  COLORREF GetMenuBackColor() const override { return RGB(246, 246, 246); }
  COLORREF GetMenuTextColor() const override { return RGB(0, 0, 0); }
  COLORREF GetHighlightColor() const override { return RGB(255, 238, 194); }
  COLORREF GetHighlightBorderColor() const override { return RGB(0, 0, 128); }
  COLORREF GetCaptionBarColor() const override { return RGB(89, 135, 214); }
  COLORREF GetOutlookBackColor() const override { return RGB(158, 190, 245); }
  COLORREF GetOutlookTextColor() const override { return RGB(0, 21, 110); }
  int GetCornerRadius() const override { return 3; }
};

// Keeps the gradient bars but sets the radius back to 0. Menu text stays black from
// CBCGPVisualManager2003, and highlight text stays black from CBCGPVisualManagerXP.
class CBCGPVisualManagerVS2005 : public CBCGPVisualManager2003 {
 public:
  const char* GetName() const override { return "VS.NET 2005"; }
  COLORREF GetBarFaceColor() const override { return RGB(229, 229, 215); }
  COLORREF GetBarTextColor() const override { return RGB(16, 16, 16); }
  COLORREF GetBarGradientEndColor() const override { return RGB(196, 193, 176); }
  COLORREF GetBarShadowColor() const override { return RGB(160, 158, 140); }
  COLORREF GetMenuBackColor() const override { return RGB(252, 252, 249); }
  COLORREF GetHighlightColor() const override { return RGB(193, 210, 238); }
  COLORREF GetHighlightBorderColor() const override { return RGB(49, 106, 197); }
  COLORREF GetCaptionBarColor() const override { return RGB(128, 128, 104); }
  COLORREF GetOutlookBackColor() const override { return RGB(240, 239, 230); }
  COLORREF GetOutlookTextColor() const override { return RGB(16, 16, 16); }
  int GetCornerRadius() const override { return 0; }
};

// Derives from the flat look, yet its own gradient end gives it gradient bars; white highlight
// text on a blue highlight, with radius 4.
class CBCGPWinXPVisualManager : public CBCGPVisualManagerXP {
 public:
  const char* GetName() const override { return "Windows XP"; }
  COLORREF GetBarFaceColor() const override { return RGB(236, 233, 216); }
  COLORREF GetBarTextColor() const override { return RGB(20, 20, 20); }
  COLORREF GetBarGradientEndColor() const override { return RGB(214, 210, 188); }
  COLORREF GetMenuBackColor() const override { return RGB(255, 255, 255); }
  COLORREF GetMenuTextColor() const override { return RGB(0, 0, 0); }
  COLORREF GetHighlightColor() const override { return RGB(49, 106, 197); }
  COLORREF GetHighlightTextColor() const override { return RGB(255, 255, 255); }
  COLORREF GetHighlightBorderColor() const override { return RGB(49, 106, 197); }
  COLORREF GetCaptionBarColor() const override { return RGB(0, 84, 227); }
  COLORREF GetOutlookBackColor() const override { return RGB(214, 223, 247); }
  COLORREF GetOutlookTextColor() const override { return RGB(33, 93, 198); }
  int GetCornerRadius() const override { return 4; }
};
