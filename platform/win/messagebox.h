// The one message-box function of the system. Libraries below the shell call it; the shell
// routes it to its dialogs (SetMessageBoxHandler) and tests capture what would be shown.
#pragma once

#include <functional>
#include <string>

#include "platform/win/types.h"

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONMASK = 0x00F0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The application name that boxes without a caption of their own carry.
constexpr const char kAppName[] = "KvZozOriVaradid";

struct MessageBoxRequest {
  void* owner;          // the owning window, or null
  std::string text;     // ANSI code page
  std::string caption;  // ANSI code page; kAppName when the caller gave none
  UINT flags;           // MB_* (buttons and icon)
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Installs the handler; returns the previous one. With none installed a box answers its
// default button (IDOK, or IDYES for Yes/No) after printing the text to stderr.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

int MessageBoxA(void* owner, const char* text, const char* caption, UINT flags);
// As the framework's AfxMessageBox: the application name as caption; MB_OK boxes carry the
// exclamation icon and Yes/No boxes the question icon unless flags name an icon.
int AfxMessageBox(const char* text, UINT flags = MB_OK);
